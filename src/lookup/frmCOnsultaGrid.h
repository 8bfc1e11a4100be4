#pragma once
// The article multi-selection window "Consulta Articulos": one article code
// per grid row, typed into an editor over the cell or chosen with F5; each
// code is checked when confirmed. Aceptar hands the codes back joined with
// ", " in idArts.
#include <QDialog>
#include <QString>

class QLineEdit;
class QTableWidget;
class QPushButton;

namespace lookup {

class frmCOnsultaGrid : public QDialog {
    Q_OBJECT
public:
    explicit frmCOnsultaGrid(QWidget *parent = nullptr);
    // The program's single instance, created at its first use.
    static frmCOnsultaGrid &instancia();

    bool lAcepto = false;
    QString idArts;

    QTableWidget *MSFlexGrid1() const { return m_grilla; }
    QLineEdit *txtEdit() const { return m_edit; }

    // Editor settings for a column (field name, tag, maximum length).
    void TextPropiedades(QLineEdit *Texto, int Columna);
    // Opens the editor over the current cell for a typed character (32: a
    // double click).
    void MsflexGridEdt(int KeyAscii);
    // A key that ends the editing (Enter, Esc, Up, Down).
    void EditKeyCode(int KeyCode);
    // Delete, Insert and End on the grid.
    void MsflexKey(int KeyCode);
    // Checks the editor's code; false when refused (the editor stays open).
    bool CampoValida(QLineEdit *Texto);
    // The F5 lookup of the active editor's table.
    void CmdConsultar();
    // The condition passed to the article lookup.
    static QString filtroArticulos();
    // The editor gets the focus: it takes the shared colours ColorFondo
    // (background) and ColorLetra (text).
    void txtEdit_GotFocus();
    // Scrolls the grid by one row when the current cell's bottom lies below
    // the grid's height; true when it scrolled.
    bool desplazarUnaFila();
    void CmdAceptar_Click();
    void cmdSalir_Click();

protected:
    bool eventFilter(QObject *obj, QEvent *ev) override;
    void keyPressEvent(QKeyEvent *ev) override;

private:
    // The keys of the editor and the grid; the event filter is their error trap.
    bool teclaEn(QObject *obj, QKeyEvent *k);
    void moverEditorACelda();
    void ocultarEditor(bool pasarTexto);
    QTableWidget *m_grilla = nullptr;
    QLineEdit *m_edit = nullptr;
    QPushButton *m_aceptar = nullptr;
    QPushButton *m_salir = nullptr;
    bool m_campoInvalido = false;
};

} // namespace lookup
