#pragma once

// The picture browser: the saved pictures of the picture folder.

#include <QDialog>

namespace vorlinex {

class TPicture_Form final : public QDialog {
    Q_OBJECT
public:
    explicit TPicture_Form(QWidget *parent = nullptr);
};

} // namespace vorlinex
