#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace vorlinex::test {

// A fresh station folder for one test, removed with the object.
class TempStation {
public:
    TempStation();
    QString path() const { return dir_.path(); }
    // The folder with a trailing separator, as the station keeps it.
    QString programPath() const { return dir_.path() + QLatin1Char('/'); }
    QString file(const QString &name) const { return dir_.filePath(name); }
    void write(const QString &name, const QByteArray &bytes) const;
    QByteArray read(const QString &name) const;

private:
    QTemporaryDir dir_;
};

} // namespace vorlinex::test
