/*
 * Gives a test a temporary station folder and short ways to write and read files in it. Setup
 * problems throw, so a test cannot go on without its files.
 */
#include "support/temp_station.h"

#include <QFile>

#include <stdexcept>

namespace vorlinex::test {

TempStation::TempStation()
{
    if (!dir_.isValid())
        throw std::runtime_error("cannot create a temporary station folder");
}

void TempStation::write(const QString &name, const QByteArray &bytes) const
{
    QFile f(file(name));
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write test file");
}

QByteArray TempStation::read(const QString &name) const
{
    QFile f(file(name));
    // A missing file reads the same as an empty one.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

} // namespace vorlinex::test
