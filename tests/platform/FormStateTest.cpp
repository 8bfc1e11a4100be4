/*
 * Checks that the form-state store brings a window's controls back. The Window fixture builds one
 * control of each kind, and change() moves each one away from its starting value. The state is
 * saved, and a fresh Window restored from the store must show the changed values. The store is
 * keyed by the user set with setFormStateUser, the window's object name and a suffix, so tests set
 * the user before saving or restoring. Calls through utility() with an empty suffix and the free
 * functions with their default suffix reach the same state. The tests also cover list contents
 * that changed between runs, control-array naming and a save that cannot be written.
 */
#include <gtest/gtest.h>

#include "FormState.h"
#include "TestSupport.h"
#include "Utility.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <memory>

using namespace platform;

namespace {

// A window like the ranking window: one control of every kind, control
// arrays named "name(index)".
struct Window {
    // The top-level widget owns every control through Qt parenting, so destroying the unique_ptr
    // deletes them all; the raw pointers below only point into it.
    std::unique_ptr<QWidget> w{new QWidget};
    QVector<QLineEdit *> txtfields;
    QVector<QRadioButton *> OptTipoRep;
    QComboBox *CboCol1, *cboEdit;
    QCheckBox *chkResumido;
    QListWidget *LstUNeg, *LstCampos;
    QSpinBox *spnTop;
    QDoubleSpinBox *spnPct;
    QDateEdit *dtpDesde;
    QTabWidget *SSTab1;

    // Object names are all that tell controls apart here. For example "OptTipoRep(2)" is split by
    // controlArrayName and controlArrayIndex into "OptTipoRep" and 2.
    template <typename T>
    T *add(const QString &name)
    {
        auto *c = new T(w.get());
        c->setObjectName(name);
        return c;
    }

    // A second name, as "FrmEnviar" in StateIsPerUserWindowAndSuffix, must not see state saved
    // under the default one.
    explicit Window(const QString &name = "Rp_Corvix")
    {
        w->setObjectName(name);
        for (int i = 0; i < 2; ++i)
            txtfields.append(add<QLineEdit>(QString("txtfields(%1)").arg(i)));
        for (int i = 0; i < 3; ++i)
            OptTipoRep.append(add<QRadioButton>(QString("OptTipoRep(%1)").arg(i)));
        // Radio 0 starts checked, so a restore that leaves the radios alone shows up as
        // OptTipoRep[0] still checked.
        OptTipoRep[0]->setChecked(true);
        CboCol1 = add<QComboBox>("CboCol1");
        CboCol1->addItems({"Valor Costo", "PRECIO1", "PRECIO2", "PRECIO3"});
        cboEdit = add<QComboBox>("cboEdit");
        // Editable so the box can hold "tecleado", which is not one of its items; a restore by
        // index alone could not bring it back.
        cboEdit->setEditable(true);
        cboEdit->addItems({"uno", "dos"});
        chkResumido = add<QCheckBox>("chkResumido");
        LstUNeg = add<QListWidget>("LstUNeg");
        for (const char *t : {"   1     -   Central", "   2     -   Norte", "   3     -   Sur"}) {
            auto *item = new QListWidgetItem(t, LstUNeg);
            // Items need ItemIsUserCheckable and an explicit unchecked state before checkedTexts
            // can tell restored check marks from the start state.
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
        }
        LstCampos = add<QListWidget>("LstCampos");
        // MultiSelection keeps selection separate from check state, so item 1 can be selected by
        // itself.
        LstCampos->setSelectionMode(QAbstractItemView::MultiSelection);
        LstCampos->addItems({"Articulo", "Fecha", "Cliente"});
        spnTop = add<QSpinBox>("spnTop");
        spnTop->setRange(0, 1000);
        spnPct = add<QDoubleSpinBox>("spnPct");
        // Three decimals let 12.125 be held exactly; with fewer, the box would round it and the
        // exact comparison after restore would fail.
        spnPct->setDecimals(3);
        dtpDesde = add<QDateEdit>("dtpDesde");
        // A fixed starting date lets NothingSavedLeavesControlsAsTheyAre check that the date was
        // not touched.
        dtpDesde->setDate(QDate(2000, 1, 1));
        SSTab1 = add<QTabWidget>("SSTab1");
        for (const char *t : {"Estadística de Ventas", "Análisis de Rentabilidad", "Corvexo"})
            SSTab1->addTab(new QWidget, t);
    }

    // Changes every control and saves the window's state as `user`.
    void changeAndSave(const QString &user)
    {
        // The user must be set before saving because state is stored per user.
        setFormStateUser(user);
        change();
        utility().saveFormState(w.get(), "");
    }

    // Every value set here differs from the constructor's, so a control the restore skipped would
    // fail its check. The blanks in "  0001, 0002 " check that blanks are kept, and "Peña" checks
    // non-ASCII text.
    void change()
    {
        txtfields[0]->setText("  0001, 0002 ");
        txtfields[1]->setText(QString::fromUtf8("Peña"));
        OptTipoRep[2]->setChecked(true);
        CboCol1->setCurrentIndex(2);
        cboEdit->setEditText("tecleado");
        chkResumido->setChecked(true);
        LstUNeg->item(0)->setCheckState(Qt::Checked);
        LstUNeg->item(2)->setCheckState(Qt::Checked);
        LstCampos->item(1)->setSelected(true);
        spnTop->setValue(25);
        spnPct->setValue(12.125);
        dtpDesde->setDate(QDate(2024, 3, 5));
        SSTab1->setCurrentIndex(2);
    }
};

// Returns item texts in row order; after change() on LstUNeg it gives the Central and Sur entries.
QStringList checkedTexts(const QListWidget *l)
{
    QStringList out;
    for (int i = 0; i < l->count(); ++i)
        if (l->item(i)->checkState() == Qt::Checked)
            out << l->item(i)->text();
    return out;
}

} // namespace

TEST(FormState, EveryKindOfControlComesBackInANewWindow)
{
    // The temporary Window is destroyed once saved, so the values in `second` can only come from
    // the store.
    Window().changeAndSave("ADMIN");
    Window second;
    utility().restoreFormState(second.w.get(), "");
    EXPECT_EQ(second.txtfields[0]->text(), "  0001, 0002 ");
    EXPECT_EQ(second.txtfields[1]->text(), QString::fromUtf8("Peña"));
    EXPECT_TRUE(second.OptTipoRep[2]->isChecked());
    EXPECT_FALSE(second.OptTipoRep[0]->isChecked());
    EXPECT_EQ(second.CboCol1->currentIndex(), 2);
    EXPECT_EQ(second.cboEdit->currentText(), "tecleado");
    EXPECT_TRUE(second.chkResumido->isChecked());
    EXPECT_EQ(checkedTexts(second.LstUNeg), (QStringList{"   1     -   Central", "   3     -   Sur"}));
    EXPECT_FALSE(second.LstCampos->item(0)->isSelected());
    EXPECT_TRUE(second.LstCampos->item(1)->isSelected());
    EXPECT_EQ(second.spnTop->value(), 25);
    EXPECT_DOUBLE_EQ(second.spnPct->value(), 12.125);
    EXPECT_EQ(second.dtpDesde->date(), QDate(2024, 3, 5));
    EXPECT_EQ(second.SSTab1->currentIndex(), 2);
}

TEST(FormState, StateIsPerUserWindowAndSuffix)
{
    Window().changeAndSave("ADMIN");
    // VENDEDOR has nothing saved, so the controls keep their constructor values.
    setFormStateUser("VENDEDOR");
    Window otherUser;
    restoreFormState(otherUser.w.get());
    EXPECT_EQ(otherUser.txtfields[0]->text(), "");
    EXPECT_TRUE(otherUser.OptTipoRep[0]->isChecked());

    setFormStateUser("ADMIN");
    Window otherWindow("FrmEnviar");
    restoreFormState(otherWindow.w.get());
    EXPECT_EQ(otherWindow.txtfields[0]->text(), "");
    Window otherSuffix;
    // The suffix "@x" keys separate state: tab 0 stays, while the same window without it opens tab
    // 2.
    restoreFormState(otherSuffix.w.get(), "@x");
    EXPECT_EQ(otherSuffix.SSTab1->currentIndex(), 0);
    Window same;
    restoreFormState(same.w.get());
    EXPECT_EQ(same.SSTab1->currentIndex(), 2);
}

TEST(FormState, ListsThatChangedBetweenRunsAndSecondSave)
{
    {
        Window first;
        first.changeAndSave("ADMIN");
        // A second save replaces the first one.
        first.txtfields[1]->setText("otra");
        // Index 3 is "PRECIO3", replacing the first save's "PRECIO2".
        first.CboCol1->setCurrentIndex(3);
        saveFormState(first.w.get());
    }
    Window second;
    second.CboCol1->clear();
    second.CboCol1->addItems({"Valor Costo", "PRECIO3"}); // the saved text moved to index 1
    // Removing row 0 leaves only rows 0 and 1, Norte and Sur. The saved check on Sur still lands
    // on Sur, so checks are matched by item text, not by saved row.
    second.LstUNeg->takeItem(0);                          // a unit that no longer exists
    restoreFormState(second.w.get());
    EXPECT_EQ(second.txtfields[1]->text(), "otra");
    EXPECT_EQ(second.CboCol1->currentText(), "PRECIO3");
    EXPECT_EQ(checkedTexts(second.LstUNeg), (QStringList{"   3     -   Sur"}));

    Window third;
    third.CboCol1->clear();
    // The saved text "PRECIO3" and the saved index 3 are both absent here, so the box keeps index
    // 0.
    third.CboCol1->addItems({"Valor Costo"}); // neither the text nor the index exists
    third.SSTab1->setTabEnabled(2, false);    // a tab switched off is not opened
    restoreFormState(third.w.get());
    EXPECT_EQ(third.CboCol1->currentIndex(), 0);
    EXPECT_EQ(third.SSTab1->currentIndex(), 0);
}

TEST(FormState, NothingSavedLeavesControlsAsTheyAre)
{
    // A user with nothing saved, so every control must keep its starting value.
    setFormStateUser("NADIE");
    Window w;
    w.txtfields[0]->setText("inicial");
    restoreFormState(w.w.get());
    EXPECT_EQ(w.txtfields[0]->text(), "inicial");
    EXPECT_EQ(w.dtpDesde->date(), QDate(2000, 1, 1));
    EXPECT_TRUE(w.OptTipoRep[0]->isChecked());
}

TEST(FormState, ControlArrays)
{
    Window w;
    EXPECT_TRUE(isControlArrayMember(w.OptTipoRep[2]));
    EXPECT_TRUE(utility().isControlArrayMember(w.txtfields[0]));
    EXPECT_FALSE(isControlArrayMember(w.CboCol1));
    EXPECT_EQ(controlArrayName(w.OptTipoRep[2]), "OptTipoRep");
    EXPECT_EQ(controlArrayIndex(w.OptTipoRep[2]), 2);
    EXPECT_EQ(controlArrayName(w.CboCol1), "CboCol1");
    EXPECT_EQ(controlArrayIndex(w.CboCol1), -1);
}

// A store that cannot be written (a disk that takes no more than 64 bytes of
// any file) is said by the save's answer, and the file keeps the state saved
// before, whole.
TEST(FormState, ASaveThatCannotBeWrittenSaysSoAndKeepsTheOldFile)
{
    Window first;
    first.txtfields[1]->setText("guardado");
    // A first save must succeed so there is an old file to protect.
    ASSERT_TRUE(saveFormState(first.w.get()));
    // formStateFile gives the store's path, read directly to compare raw bytes.
    const QString archivo = formStateFile();
    const auto contenido = [&archivo] {
        QFile f(archivo);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray antes = contenido();
    ASSERT_TRUE(antes.contains("guardado"));
    {
        const testsupport::DiscoLleno lleno(64);
        // If the limit could not be put in place, the rest of the test would prove nothing.
        ASSERT_TRUE(lleno.puesto());
        first.txtfields[1]->setText("perdido");
        EXPECT_FALSE(saveFormState(first.w.get()));
        // The file must match the earlier bytes exactly, not just still contain "guardado".
        EXPECT_EQ(contenido(), antes);
    }
}
