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

    // Reads the folder again and shows its newest picture; every activation
    // of the window does this.
    void reloadFolder();

    PictureFolderModel &model() { return *model_; }
    // The rows the list shows now (last < first when none).
    std::pair<int, int> rowsInView() const;

    struct Controls {
        QMenu *fileMenu = nullptr;
        QAction *chooseFolderAction = nullptr;
        QAction *printAction = nullptr;
        QAction *deleteAction = nullptr;
        QAction *exitAction = nullptr;
        QListView *thumbnailList = nullptr;
        ZoomView *zoomView = nullptr;
    };
    const Controls &controls() const { return ui_; }

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void buildControls();
    void showPicture(int row);
    void chooseFolder();
    void printAll();
    void deleteSelected();
    void decodeRowsInView();
    void printPictures(QPrinter *printer);

    QString &folder_;
    Controls ui_;
    PictureFolderModel *model_ = nullptr;
    Question question_;
    FolderDialog folderDialog_;
    PrintPreview printPreview_;
    bool placed_ = false;
};

} // namespace vorlinex
