/*
 * ReportControl builds a report request from property writes, by number or by name, and runs it
 * when Action is written with 1. Writers clear the error number and text first, then store the
 * value in m_request, in the logon of the subreport chosen by SubreportToChange, or, for the
 * window and progress properties, only record it. Accepted writes call the propertyWritten hook
 * (Action's before it runs). Failures set the error through fail and return false. Reads mirror
 * the writes, and Action always reads 0.
 */
#include "ReportControl.h"

namespace platform {

namespace {
// Ids of the three print properties, used next to the reportprop ids in kNames and in the switches
// of setProperty and property.
constexpr int PrintFileNameId = 1001;
constexpr int PrintFileTypeId = 1002;
constexpr int PrinterNameId = 1003;

struct NamedProperty {
    const char *name;
    int id;
};
// Searched in order by propertyNumber, which trims the name and compares it without regard to
// case; "DataSource", "UserName" and "Password" map to the logon ids.
const NamedProperty kNames[] = {
    {"ReportFileName", reportprop::ReportFileName},
    {"SelectionFormula", reportprop::SelectionFormula},
    {"Action", reportprop::Action},
    {"Connect", reportprop::Connect},
    {"Destination", reportprop::Destination},
    {"Formulas", reportprop::Formulas},
    {"SortFields", reportprop::SortFields},
    {"ParameterFields", reportprop::ParameterFields},
    {"DataSource", reportprop::LogonDataSource},
    {"UserName", reportprop::LogonUserName},
    {"Password", reportprop::LogonPassword},
    {"SubreportToChange", reportprop::SubreportToChange},
    {"WindowState", reportprop::WindowState},
    {"ProgressDialog", reportprop::ProgressDialog},
    {"WindowControls", reportprop::WindowControls},
    {"PrintFileName", PrintFileNameId},
    {"PrintFileType", PrintFileTypeId},
    {"PrinterName", PrinterNameId},
};

// The three properties held by position; a whole-list write to one of them is split into indexed
// writes from position 0.
bool isIndexed(int id)
{
    return id == reportprop::Formulas || id == reportprop::SortFields || id == reportprop::ParameterFields;
}

const QString kUnknown = QStringLiteral("El objeto no admite esta propiedad o método");
const QString kBadValue = QStringLiteral("El valor de la propiedad no es válido");
} // namespace

// Entries that are only whitespace are left out; the others are kept as written, untrimmed.
QStringList ReportRequest::formulaList() const
{
    QStringList out;
    for (const QString &f : formulas)
        if (!f.trimmed().isEmpty())
            out << f;
    return out;
}

// The main report's logon is stored under the empty subreport name. A non-blank Connect text wins;
// otherwise one is built only when a data source is set, e.g. "X", "u", "p" gives "DSN=X; UID=u;
// PWD=p".
QString ReportRequest::logonText() const
{
    const ReportLogon main = logons.value(QString());
    if (!main.connect.trimmed().isEmpty())
        return main.connect;
    if (main.dataSource.isEmpty())
        return QString();
    return QStringLiteral("DSN=%1; UID=%2; PWD=%3").arg(main.dataSource, main.userName, main.password);
}

ReportControl::ReportControl() = default;
ReportControl::~ReportControl() = default;

int ReportControl::propertyNumber(const QString &name)
{
    for (const NamedProperty &p : kNames)
        if (name.trimmed().compare(QLatin1String(p.name), Qt::CaseInsensitive) == 0)
            return p.id;
    return -1;
}

bool ReportControl::fail(int number, const QString &text)
{
    m_errorNumber = number;
    m_errorText = text;
    return false;
}

// Indexing with [] makes an empty logon for the current subreport name when there is none yet.
ReportLogon &ReportControl::currentLogon()
{
    return m_request.logons[m_subreport];
}

// Does nothing here. It receives a negative id for a method call and index -1 for a property that
// is not indexed.
void ReportControl::propertyWritten(int, int, const QVariant &) {}

bool ReportControl::setProperty(int id, const QVariant &value)
{
    // Cleared on every call, so the error always describes the latest call only.
    m_errorNumber = 0;
    m_errorText.clear();
    if (isIndexed(id)) {
        // A whole list at once, from position 0.
        const QStringList list = value.toStringList();
        // Stops at the first item refused, leaving the earlier ones written; positions past the
        // list's end keep their old text.
        for (int i = 0; i < list.size(); ++i)
            if (!setIndexedProperty(id, i, list.at(i)))
                return false;
        return true;
    }
    switch (id) {
    case reportprop::ReportFileName: m_request.reportFileName = value.toString(); break;
    case reportprop::SelectionFormula: m_request.selectionFormula = value.toString(); break;
    case reportprop::Connect: currentLogon().connect = value.toString(); break;
    case reportprop::LogonDataSource: currentLogon().dataSource = value.toString(); break;
    case reportprop::LogonUserName: currentLogon().userName = value.toString(); break;
    case reportprop::LogonPassword: currentLogon().password = value.toString(); break;
    // Trimmed; later logon writes and reads use this name, and the empty name selects the main
    // report.
    case reportprop::SubreportToChange: m_subreport = value.toString().trimmed(); break;
    case PrintFileNameId: m_request.printFileName = value.toString(); break;
    case PrinterNameId: m_request.printerName = value.toString(); break;
    case PrintFileTypeId: {
        bool ok = false;
        const int t = value.toInt(&ok);
        if (!ok)
            return fail(reporterror::BadValue, kBadValue);
        m_request.printFileType = t;
        break;
    }
    case reportprop::Destination: {
        bool ok = false;
        const int d = value.toInt(&ok);
        // Only 0, 1 and 2 are taken; "3" or "abc" fails with BadValue and leaves the destination
        // as it was.
        if (!ok || d < 0 || d > 2)
            return fail(reporterror::BadValue, kBadValue);
        m_request.destination = d;
        break;
    }
    case reportprop::WindowState:
    case reportprop::ProgressDialog:
    // Kept only to be read back through the default case of property.
    case reportprop::WindowControls: m_recorded[id] = value; break;
    case reportprop::Action: {
        propertyWritten(id, -1, value);
        // Any value but 1 is accepted without running anything.
        if (value.toInt() != 1)
            return true;
        int number = 0;
        QString text;
        if (!execute(m_request, &number, &text))
            return fail(number ? number : reporterror::DataError, text);
        return true;
    }
    default: return fail(reporterror::UnknownProperty, kUnknown);
    }
    propertyWritten(id, -1, value);
    return true;
}

bool ReportControl::setIndexedProperty(int id, int index, const QVariant &value)
{
    m_errorNumber = 0;
    m_errorText.clear();
    if (!isIndexed(id))
        return fail(reporterror::UnknownProperty, kUnknown);
    // Positions 0 to 32767 are accepted; anything else fails with BadValue.
    if (index < 0 || index > 32767)
        return fail(reporterror::BadValue, kBadValue);
    const QString text = value.toString();
    if (id == reportprop::Formulas)
        m_request.formulas[index] = text;
    else if (id == reportprop::SortFields)
        m_request.sortFields[index] = text;
    else
        m_request.parameterFields[index] = text;
    propertyWritten(id, index, value);
    return true;
}

QVariant ReportControl::property(int id) const
{
    // Read with value(), so reading never adds a logon for the current subreport name.
    const ReportLogon logon = m_request.logons.value(m_subreport);
    switch (id) {
    case reportprop::ReportFileName: return m_request.reportFileName;
    case reportprop::SelectionFormula: return m_request.selectionFormula;
    case reportprop::Action: return 0;
    case reportprop::Connect: return logon.connect;
    case reportprop::LogonDataSource: return logon.dataSource;
    case reportprop::LogonUserName: return logon.userName;
    case reportprop::LogonPassword: return logon.password;
    case reportprop::SubreportToChange: return m_subreport;
    case reportprop::Destination: return m_request.destination;
    case PrintFileNameId: return m_request.printFileName;
    case PrintFileTypeId: return m_request.printFileType;
    case PrinterNameId: return m_request.printerName;
    case reportprop::Formulas: return QStringList(m_request.formulas.values());
    case reportprop::SortFields: return QStringList(m_request.sortFields.values());
    case reportprop::ParameterFields: return QStringList(m_request.parameterFields.values());
    // Recorded window values, or an invalid QVariant for an id never written; no error is set
    // here.
    default: return m_recorded.value(id);
    }
}

QVariant ReportControl::indexedProperty(int id, int index) const
{
    if (id == reportprop::Formulas)
        return m_request.formulas.value(index);
    if (id == reportprop::SortFields)
        return m_request.sortFields.value(index);
    if (id == reportprop::ParameterFields)
        return m_request.parameterFields.value(index);
    return QVariant();
}

bool ReportControl::callMethod(int id)
{
    m_errorNumber = 0;
    m_errorText.clear();
    // PageClose is the only method accepted; each call is counted and passed to the hook with its
    // id negated.
    if (id != reportmethod::PageClose)
        return fail(reporterror::UnknownProperty, kUnknown);
    ++m_methodCalls[id];
    propertyWritten(-id, -1, QVariant());
    return true;
}

bool ReportControl::setPropertyByName(const QString &name, const QVariant &value)
{
    const int id = propertyNumber(name);
    if (id < 0)
        return fail(reporterror::UnknownProperty, kUnknown);
    return setProperty(id, value);
}

QVariant ReportControl::propertyByName(const QString &name)
{
    const int id = propertyNumber(name);
    if (id < 0) {
        // Unlike property, an unknown name sets the error before the invalid QVariant is returned.
        fail(reporterror::UnknownProperty, kUnknown);
        return QVariant();
    }
    return property(id);
}

} // namespace platform
