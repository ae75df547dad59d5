#pragma once

// The picture browser: the pictures of the picture folder as thumbnails,
// newest first, with their file dates, and a large view of the chosen one.
// From its menu the user picks another folder, prints and deletes the
// selected pictures. Every activation reads the folder again, so a picture
// written meanwhile is on top.

#include <QDialog>

#include <functional>

class QAction;
class QListView;
class QMenu;
class QPrinter;

namespace vorlinex {

class PictureFolderModel;
class ZoomView;

class PictureBrowser final : public QDialog {
    Q_OBJECT
public:
    // folder: the picture folder setting, changed by the folder dialog.
    explicit PictureBrowser(QString &folder, QWidget *parent = nullptr);
    ~PictureBrowser() override;

    // Modal boxes, replaceable so that tests can answer them.
    using Question = std::function<bool(const QString &text)>;
    // The folder the user picked, empty when cancelled.
    using FolderDialog = std::function<QString(const QString &startFolder)>;
    // Shows the pages that paint draws on the printer and prints them if the user wants.
    using PrintPreview = std::function<void(QPrinter &printer, const std::function<void(QPrinter *)> &paint)>;
    void setQuestion(Question question) { question_ = std::move(question); }
    void setFolderDialog(FolderDialog dialog) { folderDialog_ = std::move(dialog); }
    void setPrintPreview(PrintPreview preview) { printPreview_ = std::move(preview); }

    void FormActivate();
    void ImageEnMView1ImageSelect(int row);
    void Verzeichnis1Click();
    void Print1Click();
    void Lschen1Click();
    void Exit1Click();

    PictureFolderModel &model() { return *model_; }
    // The rows the list shows now (last < first when none).
    std::pair<int, int> rowsInView() const;

    QMenu *File1 = nullptr;
    QAction *Verzeichnis1 = nullptr;
    QAction *Print1 = nullptr;
    QAction *Lschen1 = nullptr;
    QAction *Exit1 = nullptr;
    QListView *ImageEnMView1 = nullptr;
    ZoomView *ImageEnVect1 = nullptr;

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void buildControls();
    void decodeRowsInView();
    void printPictures(QPrinter *printer);

    QString &folder_;
    PictureFolderModel *model_ = nullptr;
    Question question_;
    FolderDialog folderDialog_;
    PrintPreview printPreview_;
    bool placed_ = false;
};

} // namespace vorlinex
