/*
 * Browses a folder of pictures, with a thumbnail list on the left driving a large view beside it.
 * Activating the window or choosing another folder runs reloadFolder, which loads the model and
 * makes row 0 current; that change of the current row leads to showPicture, which reads the full
 * file. Scrolling, range changes and model resets start a zero-length timer that tells the model
 * which rows to decode first, so the delegate can meet rows that have no thumbnail yet. Printing
 * and deleting work on model rows, and their dialogs go through replaceable functions.
 */
#include "gui/picture_browser.h"

#include "gui/station_icon.h"
#include "gui/zoom_view.h"
#include "image/picture_folder_model.h"
#include "image/thumbnail.h"

#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QListView>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScreen>
#include <QScrollBar>
#include <QStandardPaths>
#include <QStyledItemDelegate>
#include <QTimer>

namespace vorlinex {

namespace {

const QString kCaption = QStringLiteral("Picture Preview");
constexpr int kCellMargin = 6;
constexpr int kShadowDepth = 4;

// A thumbnail in its 144 x 108 box with a soft shadow, the file date under it.
class ThumbnailDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        const QSize box = PictureFolderModel::kThumbnailSize;
        // The three vertical margins go above the box, between box and date, and below the date.
        // With a 144 x 108 box and a 15 pixel font the cell is 144 + 24 = 168 wide and 108 + 18 +
        // 15 = 141 high. paint() lays out by the same margins, so both must change together.
        return {box.width() + 4 * kCellMargin, box.height() + 3 * kCellMargin + option.fontMetrics.height()};
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const bool selected = option.state.testFlag(QStyle::State_Selected);
        const QPalette &palette = option.palette;
        if (selected)
            painter->fillRect(option.rect, palette.highlight());

        const QSize boxSize = PictureFolderModel::kThumbnailSize;
        const QRect box(
            QPoint(option.rect.x() + (option.rect.width() - boxSize.width()) / 2, option.rect.y() + kCellMargin),
            boxSize);
        const QImage thumbnail = index.data(Qt::DecorationRole).value<QImage>();
        if (thumbnail.isNull()) {
            // Not decoded yet.
            painter->setPen(palette.mid().color());
            // drawRect with a one pixel pen covers one pixel more than the rectangle's width and
            // height, hence the -1 to keep the frame inside the box.
            painter->drawRect(box.adjusted(0, 0, -1, -1));
        } else {
            // The thumbnail keeps its own size and is only centred, so a narrow picture leaves the
            // sides of the box empty.
            QRect target(QPoint(0, 0), thumbnail.size());
            target.moveCenter(box.center());
            painter->save();
            painter->setPen(Qt::NoPen);
            // The farthest layer comes first and is the faintest: alpha 18 at offset 4, then 36,
            // 54 and 72 at offset 1. The layers overlap and darken towards the picture, which is
            // drawn last and covers all but the right and bottom rims.
            for (int depth = kShadowDepth; depth > 0; --depth) {
                painter->setBrush(QColor(0, 0, 0, 18 * (kShadowDepth - depth + 1)));
                painter->drawRect(target.translated(depth, depth));
            }
            painter->restore();
            painter->drawImage(target, thumbnail);
        }

        const QRect textRect(option.rect.x(), box.bottom() + kCellMargin, option.rect.width(),
                             option.fontMetrics.height());
        painter->setPen(selected ? palette.highlightedText().color() : palette.text().color());
        painter->drawText(textRect, Qt::AlignCenter, index.data(Qt::DisplayRole).toString());
    }
};

// The user's documents folder where there is one, else the home folder.
QString documentsFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Qt may name a documents location that does not exist on the disk, so the folder itself is
    // checked as well.
    return !documents.isEmpty() && QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

} // namespace

// folder is kept as a reference and written by chooseFolder, so the caller's string must outlive
// this dialog. Nothing is loaded here; the first activation does that.
PictureBrowser::PictureBrowser(QString &folder, QWidget *parent)
    : QDialog(parent), folder_(folder), model_(new PictureFolderModel(this)), question_([this](const QString &text) {
          return QMessageBox::question(this, windowTitle(), text, QMessageBox::Yes | QMessageBox::No)
              == QMessageBox::Yes;
      }),
      folderDialog_([this](const QString &start) { return QFileDialog::getExistingDirectory(this, QString(), start); }),
      printPreview_([this](QPrinter &printer, const std::function<void(QPrinter *)> &paint) {
          QPrintPreviewDialog dialog(&printer, this);
          // Capturing paint by reference works because exec() blocks until the preview closes,
          // while the caller's function still exists. The signal can come several times, for the
          // preview and again for the printing.
          connect(&dialog, &QPrintPreviewDialog::paintRequested, this, [&paint](QPrinter *target) { paint(target); });
          dialog.exec();
      })
{
    setObjectName(QStringLiteral("pictureBrowser"));
    setWindowTitle(kCaption);
    setWindowIcon(stationIcon());
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setWindowFlag(Qt::WindowMinMaxButtonsHint);
    buildControls();
    resize(960, 680);
}

PictureBrowser::~PictureBrowser() = default;

void PictureBrowser::buildControls()
{
    auto *menuBar = new QMenuBar(this);
    ui_.fileMenu = menuBar->addMenu(tr("&File"));
    ui_.chooseFolderAction = ui_.fileMenu->addAction(tr("&Verzeichnis"), this, &PictureBrowser::chooseFolder);
    ui_.printAction = ui_.fileMenu->addAction(tr("&Print..."), this, &PictureBrowser::printAll);
    ui_.deleteAction = ui_.fileMenu->addAction(tr("&Löschen"), this, &PictureBrowser::deleteSelected);
    ui_.fileMenu->addSeparator();
    ui_.exitAction = ui_.fileMenu->addAction(tr("&Exit"), this, &QWidget::close);

    ui_.thumbnailList = new QListView(this);
    // The model has to be set before selectionModel() is connected below, because setModel gives
    // the view a new selection model.
    ui_.thumbnailList->setModel(model_);
    ui_.thumbnailList->setItemDelegate(new ThumbnailDelegate(ui_.thumbnailList));
    // Every row has the same size: the list lays out any number of pictures at once.
    ui_.thumbnailList->setUniformItemSizes(true);
    ui_.thumbnailList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ui_.thumbnailList->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ui_.thumbnailList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ui_.thumbnailList->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    ui_.thumbnailList->setFrameShape(QFrame::NoFrame);
    // Must match the width in ThumbnailDelegate::sizeHint. The scroll bar is always shown, so its
    // width is added once and the cells never need to scroll sideways.
    const int cellWidth = PictureFolderModel::kThumbnailSize.width() + 4 * kCellMargin;
    ui_.thumbnailList->setFixedWidth(cellWidth + ui_.thumbnailList->verticalScrollBar()->sizeHint().width());

    ui_.zoomView = new ZoomView(this);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->setMenuBar(menuBar);
    layout->addWidget(ui_.thumbnailList);
    layout->addWidget(ui_.zoomView, 1);

    // The large view follows the current row, not the selection, which may hold many rows.
    connect(ui_.thumbnailList->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) {
                if (current.isValid())
                    showPicture(current.row());
            });
    // Which rows are in view is known once the list has laid them out.
    auto *viewTimer = new QTimer(this);
    // Restarting a pending timer merges a burst of signals into one call, made once control is
    // back in the event loop.
    viewTimer->setSingleShot(true);
    viewTimer->setInterval(0);
    connect(viewTimer, &QTimer::timeout, this, &PictureBrowser::decodeRowsInView);
    const auto later = [viewTimer] { viewTimer->start(); };
    connect(ui_.thumbnailList->verticalScrollBar(), &QScrollBar::valueChanged, viewTimer, later);
    connect(ui_.thumbnailList->verticalScrollBar(), &QScrollBar::rangeChanged, viewTimer, later);
    connect(model_, &QAbstractItemModel::modelReset, viewTimer, later);
}

void PictureBrowser::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only the first show centres the window; later ones leave it where the user put it.
    if (placed_)
        return;
    placed_ = true;
    if (const QScreen *shown = screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(shown->availableGeometry().center());
        move(frame.topLeft());
    }
}

bool PictureBrowser::event(QEvent *event)
{
    if (event->type() == QEvent::WindowActivate)
        reloadFolder();
    return QDialog::event(event);
}

void PictureBrowser::reloadFolder()
{
    model_->load(folder_);
    // Cleared before the row check, so an empty folder does not leave the previous picture
    // standing.
    ui_.zoomView->clear();
    if (model_->rowCount() == 0)
        return;
    const QModelIndex first = model_->index(0);
    ui_.thumbnailList->selectionModel()->setCurrentIndex(first, QItemSelectionModel::ClearAndSelect);
}

std::pair<int, int> PictureBrowser::rowsInView() const
{
    const QWidget *viewport = ui_.thumbnailList->viewport();
    // One pixel inside the corner, to hit the first row even when it is partly scrolled out.
    const QModelIndex top = ui_.thumbnailList->indexAt(QPoint(1, 1));
    if (!top.isValid())
        return {0, -1};
    const QModelIndex bottom = ui_.thumbnailList->indexAt(QPoint(1, viewport->height() - 2));
    // No row at the bottom edge means the list ends above it, so the last row of the model closes
    // the range. With 3 rows in a tall window the result is {0, 2}.
    return {top.row(), bottom.isValid() ? bottom.row() : model_->rowCount() - 1};
}

void PictureBrowser::decodeRowsInView()
{
    const auto [first, last] = rowsInView();
    model_->prioritize(first, last);
}

void PictureBrowser::showPicture(int row)
{
    const QString path = model_->path(row);
    if (path.isEmpty())
        return;
    setWindowTitle(kCaption + QStringLiteral(" -> ") + path);
    // A row whose thumbnail already failed shows the stored error without reading the file again.
    if (model_->state(row) == PictureFolderModel::Thumbnail::Failed) {
        ui_.zoomView->setMessage(model_->error(row));
        return;
    }
    QString error;
    if (const auto picture = readWholePicture(path, &error))
        ui_.zoomView->setPicture(*picture);
    else
        ui_.zoomView->setMessage(error);
}

void PictureBrowser::chooseFolder()
{
    const QString chosen = folderDialog_(folder_);
    if (chosen.isEmpty())
        return;
    // This writes through the reference into the caller's setting; a cancelled dialog has returned
    // above and leaves it untouched.
    folder_ = chosen;
    reloadFolder();
}

void PictureBrowser::printAll()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(windowTitle());
    // The print dialog would make its default file of the job name, which
    // holds a path; a PDF goes to the user's documents. Only where no printer
    // is there, so that one who has a printer still finds it chosen.
    if (printer.outputFormat() == QPrinter::PdfFormat)
        printer.setOutputFileName(QDir(documentsFolder()).filePath(kCaption + QStringLiteral(".pdf")));
    printPreview_(printer, [this](QPrinter *target) { printPictures(target); });
}

// Prints every row of the model, whatever is selected. It can run more than once for one preview,
// so it keeps no state between calls and starts at row 0 each time.
void PictureBrowser::printPictures(QPrinter *printer)
{
    QPainter painter(printer);
    if (!painter.isActive())
        return;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    bool firstPage = true;
    for (int row = 0; row < model_->rowCount(); ++row) {
        // A file that cannot be read has nothing to print.
        const auto picture = readWholePicture(model_->path(row));
        if (!picture)
            continue;
        // The printer already stands on a fresh page when painting begins. Breaking only before
        // later readable pictures avoids a blank page at the start, at the end or for a skipped
        // file.
        if (!firstPage)
            printer->newPage();
        firstPage = false;
        const QRect page = painter.viewport();
        // Fills the page as far as the proportions allow, enlarging small pictures too: 1600 x
        // 1200 on a 2000 x 3000 page becomes 2000 x 1500, with 750 free above and below.
        QRect target(QPoint(0, 0), picture->size().scaled(page.size(), Qt::KeepAspectRatio));
        target.moveCenter(page.center());
        painter.drawImage(target, *picture);
    }
}

void PictureBrowser::deleteSelected()
{
    if (!question_(tr("Alle selektierten Bilder löschen ?")))
        return;
    QList<int> rows;
    // Files are deleted while the row numbers still hold; the entries go afterwards in one call,
    // since removing them one by one would shift the rows behind.
    for (const QModelIndex &index : ui_.thumbnailList->selectionModel()->selectedRows()) {
        rows << index.row();
        // One that is in use or write-protected stays on the disk; its entry still goes.
        QFile::remove(model_->path(index.row()));
    }
    model_->removeEntries(rows);
    const QModelIndex current = ui_.thumbnailList->currentIndex();
    if (!current.isValid()) {
        ui_.zoomView->clear();
        return;
    }
    // select() leaves the current index alone and so sends no currentChanged, which is why
    // showPicture is called directly.
    ui_.thumbnailList->selectionModel()->select(current, QItemSelectionModel::ClearAndSelect);
    showPicture(current.row());
}

} // namespace vorlinex
