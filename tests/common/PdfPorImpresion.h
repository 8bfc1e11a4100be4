#pragma once
// A print object for tests: every print of a report file goes to the report
// engine as a PDF file of its own in a folder, as the program's printing does
// with the destination "file"; the engine's own printer comes back when it
// goes out of scope.
#include "PrintObject.h"
#include "ReportEngine.h"

#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

namespace testsupport {

class PdfPorImpresion : public platform::ReportFilePrinter {
public:
    explicit PdfPorImpresion(const QString &carpeta) : m_carpeta(carpeta)
    {
        reportengine::registerReportEngine();
        m_motor = platform::reportFilePrinter();
        platform::setReportFilePrinter(this);
    }
    ~PdfPorImpresion() override { platform::setReportFilePrinter(m_motor); }
    PdfPorImpresion(const PdfPorImpresion &) = delete;
    PdfPorImpresion &operator=(const PdfPorImpresion &) = delete;
    bool printReportFile(const platform::PrintJob &job, QString *error) override
    {
        platform::PrintJob j = job;
        const QString pdf = QStringLiteral("%1/%2.pdf").arg(m_carpeta).arg(pdfs.size() + 1);
        j.destination = platform::printdest::File;
        j.settings.insert(QStringLiteral("PrintFileName"), pdf);
        j.settings.insert(QStringLiteral("PrintFileType"), platform::printfiletype::Pdf);
        const bool ok = m_motor->printReportFile(j, error);
        if (ok)
            pdfs << pdf;
        else
            errores << *error;
        return ok;
    }
    // With RP_PDF_MUESTRAS set, the PDFs are copied into that folder as
    // <test>_<n>.pdf, to be looked at.
    void guardarMuestras() const
    {
        const QString carpeta = qEnvironmentVariable("RP_PDF_MUESTRAS");
        if (carpeta.isEmpty())
            return;
        const QString prueba = QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name());
        for (const QString &p : pdfs)
            QFile::copy(p, carpeta + QLatin1Char('/') + prueba + QLatin1Char('_') + QFileInfo(p).fileName());
    }
    QStringList pdfs, errores;

private:
    QString m_carpeta;
    platform::ReportFilePrinter *m_motor = nullptr;
};

} // namespace testsupport
