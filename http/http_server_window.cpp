/*
 * Builds a dialog with one label that shows the port read from the settings at construction; later
 * changes do not reach it.
 */
#include "http/http_server_window.h"

#include <QLabel>
#include <QVBoxLayout>

namespace vorlinex {

THTTPServer_Form::THTTPServer_Form(HttpSettings &settings, QWidget *parent) : QDialog(parent), settings_(settings)
{
    setObjectName(QStringLiteral("HTTPServer_Form"));
    setWindowTitle(QStringLiteral("HTTP Server"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("HTTP-Server, Port ") + settings_.port, this));
}

} // namespace vorlinex
