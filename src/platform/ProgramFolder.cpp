#include "ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace platform {

namespace {
QString g_override;
}

QString programFolder()
{
    QString f = g_override;
    if (f.isEmpty())
        f = qEnvironmentVariable("RP_CORVIX_HOME");
    if (f.isEmpty())
        f = QCoreApplication::applicationDirPath();
    while (f.size() > 1 && f.endsWith(QLatin1Char('/')))
        f.chop(1);
    return f;
}

void setProgramFolder(const QString &folder) { g_override = folder; }

QString findNoCase(const QString &folder, const QString &name)
{
    QString current = folder;
    while (current.size() > 1 && current.endsWith(QLatin1Char('/')))
        current.chop(1);
    QString n = name;
    n.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QStringList steps = n.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString &step : steps) {
        const QString exact = current + QLatin1Char('/') + step;
        if (QFileInfo::exists(exact)) {
            current = exact;
            continue;
        }
        QDir dir(current);
        const QStringList entries = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        QString found;
        for (const QString &e : entries)
            if (e.compare(step, Qt::CaseInsensitive) == 0) {
                found = e;
                break;
            }
        current += QLatin1Char('/') + (found.isEmpty() ? step : found);
    }
    return current;
}

QString programFile(const QString &name) { return findNoCase(programFolder(), name); }

QString privateDataFolder()
{
    QString base = qEnvironmentVariable("RP_CORVIX_DATA");
    if (base.isEmpty())
        base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Rp_Corvix");
    QDir().mkpath(base);
    return base;
}

QString privateTempFolder()
{
    QString base = QDir::tempPath() + QStringLiteral("/Rp_Corvix-") + qEnvironmentVariable("USER", QStringLiteral("user"));
    QDir().mkpath(base);
    QFile::setPermissions(base, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return base;
}

QString withTrailingSlash(const QString &dir)
{
    if (dir.isEmpty())
        return dir;
    QString d = dir;
    d.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (d.endsWith(QLatin1Char('/')))
        d.chop(1);
    return d + QLatin1Char('/');
}

} // namespace platform
