#pragma once

// The main window's third tool bar: the address of the web page or network
// camera, its reload and the wait before a grab, the style menu and the
// picture browser's button. It says what a person asked for; the window
// decides what follows.

#include <QToolBar>

class QDoubleSpinBox;
class QLineEdit;
class QMenu;
class QToolButton;

namespace vorlinex {

class WebToolbar final : public QToolBar {
    Q_OBJECT
public:
    struct Controls {
        QLineEdit *cameraAddressEdit = nullptr;
        QToolButton *refreshButton = nullptr;
        QDoubleSpinBox *grabDelaySpin = nullptr;
        QToolButton *styleButton = nullptr;
        QToolButton *picturesButton = nullptr;
    };

    explicit WebToolbar(QWidget *parent = nullptr);

    const Controls &controls() const { return ui_; }

    QString address() const;
    // Shown without raising addressChanged.
    void setAddress(const QString &address);
    void setAddressEnabled(bool enabled);
    // The style in use: its menu entry checked, its name on the style button.
    void showStyle(int number);

signals:
    void addressChanged(const QString &address);
    // Enter in the address, the focus leaving it for another control, or the refresh button.
    void reloadRequested();
    void grabDelayChanged(double seconds);
    void styleChosen(int number);
    void picturesClicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Controls ui_;
    QMenu *styleMenu_ = nullptr;
};

} // namespace vorlinex
