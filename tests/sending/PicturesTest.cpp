// Pictures of the WhatsApp frame: a chosen picture becomes a thumbnail that
// is published, and its link goes into the message; paste without a picture;
// the viewer.
#include "Configuracion.h"
#include "FrmEnviar.h"
#include "FrmImgNew.h"
#include "MsgBox.h"
#include "SendingTestSupport.h"
#include "TestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace sendingtest;

// The file dialog is answered with a generated 2200x950 PNG, and the test then follows it through
// the thumbnail, the upload, the link added to the message and the viewer.
TEST(ImagenesWhatsapp, ImagenElegidaSePublicaComoMiniatura)
{
    Entorno e;
    ASSERT_TRUE(e.abierta);
    ASSERT_TRUE(e.codigoCliente(QStringLiteral("00012")));
    PruebaWeb web;
    ASSERT_TRUE(web.par->listo()) << web.par->salida().toStdString();
    web.ajustar(e, QStringLiteral("https://archivos.test"));
    const QString raiz = web.raiz;
    const QTemporaryDir &dir = web.dir;
    QImage img(2200, 950, QImage::Format_RGB32);
    img.fill(Qt::darkCyan);
    const QString foto = dir.path() + QStringLiteral("/foto.png");
    ASSERT_TRUE(img.save(foto, "PNG"));

    platform::ScriptedMessages msgs;
    int visores = 0;
    // Every file dialog gets the test picture selected and accepted. Each FrmImgNew viewer is
    // counted and dismissed with 0, as is any other dialog.
    testsupport::Gancho modal(&platform::setModalHandler, [&](QDialog *d) {
        if (auto *f = qobject_cast<QFileDialog *>(d)) {
            f->selectFile(foto);
            return int(QDialog::Accepted);
        }
        if (qobject_cast<FrmImgNew *>(d))
            ++visores;
        return 0;
    });
    FrmEnviar frm;
    frm.Load();
    frm.optMetodoEnvio_Click(1);
    frm.txtMensajeWhatsapp->setPlainText(QStringLiteral("Hola"));
    frm.CmdBuscar_Click();
    // The pick should show no message, so any recorded one fails the test. This also means the
    // paste below starts from an empty list.
    for (const auto &m : msgs.messages)
        ADD_FAILURE() << m.text.toStdString();
    const QString thumb = frm.texto(QStringLiteral("RutaImagen"));
    EXPECT_TRUE(thumb.startsWith(e.carpeta() + QStringLiteral("/IMAGENES/thumbs5/")));
    // The thumbnail halves each side of the 2200x950 source, giving 1100x475, so the proportions
    // are kept.
    EXPECT_EQ(QImage(thumb).size(), QSize(1100, 475));
    const QStringList subidos = web.subidos();
    ASSERT_EQ(subidos.size(), 1);
    // The upload lands under Clientes/<client code>/ in a six-digit folder, named
    // DOCUMENTO_IMAGEN_ with fourteen digits and .bmp. Its bytes must equal the thumbnail's.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("/Clientes/00012/\\d{6}/DOCUMENTO_IMAGEN_\\d{14}\\.bmp$"))
                    .match(subidos.first())
                    .hasMatch())
        << subidos.first().toStdString();
    EXPECT_EQ(testsupport::readAll(subidos.first()), testsupport::readAll(thumb));
    EXPECT_EQ(frm.txtMensajeWhatsapp->toPlainText(),
              QStringLiteral("Hola\nLink del documento : https://archivos.test") + subidos.first().mid(raiz.size()));
    QDir imagenes(e.carpeta() + QStringLiteral("/IMAGENES"));
    // No TMP_ working files may remain in IMAGENES once the pick is done.
    EXPECT_TRUE(imagenes.entryList({QStringLiteral("TMP_*")}, QDir::Files).isEmpty());
    EXPECT_FALSE(frm.PicLogo->pixmap().isNull());
    frm.imglogo_DblClick();
    // A double-click on the logo opens exactly one viewer, as counted by the hook.
    EXPECT_EQ(visores, 1);

    // Nothing on the clipboard: "Imagen no válida", the wait notice hidden.
    QApplication::clipboard()->clear();
    frm.cmdPegar_Click();
    ASSERT_EQ(msgs.count(), 1);
    EXPECT_EQ(msgs.last().text, QStringLiteral("Imagen no válida"));
    EXPECT_TRUE(frm.frmEspera->isHidden());
}

TEST(ImagenesWhatsapp, SubidaFallidaDeLaImagenQuedaRegistradaComoFallida)
{
    Entorno e;
    ASSERT_TRUE(e.abierta);
    // With client code "fallo", the test expects the upload to be answered with "500 - fallo".
    ASSERT_TRUE(e.codigoCliente(QStringLiteral("fallo")));
    PruebaWeb web;
    ASSERT_TRUE(web.par->listo()) << web.par->salida().toStdString();
    web.ajustar(e, QStringLiteral("https://archivos.test"));
    QImage img(400, 300, QImage::Format_RGB32);
    img.fill(Qt::darkYellow);
    const QString foto = web.dir.path() + QStringLiteral("/foto.png");
    ASSERT_TRUE(img.save(foto, "PNG"));

    platform::ScriptedMessages msgs;
    // Only the file dialog is answered here, since the viewer is not part of this case.
    testsupport::Gancho modal(&platform::setModalHandler, [&](QDialog *d) {
        if (auto *f = qobject_cast<QFileDialog *>(d)) {
            f->selectFile(foto);
            return int(QDialog::Accepted);
        }
        return 0;
    });
    FrmEnviar frm;
    frm.Load();
    frm.optMetodoEnvio_Click(1);
    frm.txtMensajeWhatsapp->setPlainText(QStringLiteral("Hola"));
    frm.CmdBuscar_Click();
    ASSERT_EQ(msgs.count(), 1);
    EXPECT_EQ(msgs.last().text, QStringLiteral("Error en la subida: 500 - fallo"));
    // A failed upload leaves nothing among the published files.
    EXPECT_TRUE(web.subidos().isEmpty());
    // No link of a failed upload goes into the message.
    EXPECT_EQ(frm.txtMensajeWhatsapp->toPlainText(), QStringLiteral("Hola"));
    // The failure is still registered as one row. Its status names the fourteen-digit .bmp file,
    // and its account is "Whatsapp".
    const auto r = e.filas(QStringLiteral("SELECT * FROM v_ma_emailmov ORDER BY ID"));
    ASSERT_EQ(r.size(), 1);
    const QString status = r.first().value(QStringLiteral("Status")).toString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^ERROR AL SUBIR: \\d{14}\\.bmp$")).match(status).hasMatch())
        << status.toStdString();
    EXPECT_EQ(r.first().value(QStringLiteral("CuentaEmail")).toString(), QStringLiteral("Whatsapp"));
}
