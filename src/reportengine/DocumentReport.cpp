#include "DocumentReport.h"

#include "Formula.h"
#include "RenderedReport.h"
#include "ReportData.h"
#include "ReportDefinition.h"

#include "Currency.h"
#include "DocumentoReceptor.h"
#include "ProgramFolder.h"
#include "ReportControl.h"

#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlRecord>
#include <QStringList>
#include <QTextLayout>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>

namespace reportengine {

namespace err = platform::reporterror;

namespace {

// Every number a document layout prints or adds goes through here: a value
// of a row or of a formula as the decimal it writes, the way the print
// preparation reads the stored figures (impresion::decimal): a double on its
// fifteen significant digits (0,995 stored as a REAL is 0,995, not the
// 0,99499... of its double), a whole number as it is, a text "1.234,56" or
// "1234.56" with every decimal it has. Anything else is 0 (*ok false).
platform::Decimal decimalDe(const QVariant &v, bool *ok = nullptr)
{
    if (ok)
        *ok = true;
    if (v.isNull() || !v.isValid())
        return platform::Decimal();
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Bool: return platform::Decimal::fromInt(v.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::ULongLong: return platform::Decimal::fromDouble(v.toDouble());
    default: break;
    }
    QString s = v.toString().trimmed();
    s.remove(QLatin1Char(' '));
    if (s.contains(QLatin1Char(',')))
        s = s.remove(QLatin1Char('.')).replace(QLatin1Char(','), QLatin1Char('.'));
    bool leido = false;
    const platform::Decimal d = platform::Decimal::fromFormulaText(s, &leido);
    if (ok)
        *ok = leido && !s.isEmpty();
    return d;
}

// A figure as the page prints it: rounded once, ties away from zero (the
// rounding of every figure of a document), to at most `maximo` decimals and
// at least `minimo`, with the regional separators ("1.234,56").
QString cifraTexto(const QVariant &v, int minimo, int maximo)
{
    return decimalDe(v).toText(minimo, maximo, true, platform::Rounding::HalfAwayFromZero);
}

constexpr double kPointsPerMm = 72.0 / 25.4;
double mm(const QJsonValue &v, double fallback = 0)
{
    return (v.isDouble() ? v.toDouble() : fallback) * kPointsPerMm;
}

// ---- definition ----

struct Item {
    enum Kind { Text, Line, Box, Image, SubReport };
    Kind kind = Text;
    QString id;
    double x = 0, y = 0, w = 0, h = 0; // points, y from the band's top
    NodePtr value;                     // Text: the text; Image: a file name (program folder)
    QString field;                     // Image: "Table.Field" holding the picture's bytes
    NodePtr when;
    int align = Qt::AlignLeft | Qt::AlignVCenter;
    QFont font;
    bool wrap = false;
    int lines = 1;     // "lines": wrapped on up to this many lines before the font shrinks
    NodePtr keep;      // "keep": a text after the value that a cut never takes (the value is cut instead)
    bool grow = false; // a wrapped text taller than the item makes its band taller
    bool border = false;
    bool fill = false;
    double pen = 0.5;
    QString report;                         // SubReport: definition name
    QVector<QPair<QString, NodePtr>> links; // SubReport: its source field, the parent's value
};

struct Band {
    double height = 0;
    NodePtr when;
    bool present = false;
    QVector<Item> items;
    // For each item, the sub-report of the band that stands above it in its
    // column (-1: none): a sub-report longer than the room down to the first
    // such item pushes them all down by what it takes beyond that room, so
    // its rows never run over them (the media list of an invoice over its
    // QR and CAE).
    QVector<int> pushedBy;
    QVector<double> room; // for a sub-report, the room down to the first item it pushes
};

// Which items each sub-report of the band pushes: those below its top that
// share some of its width.
void markPushed(Band &b)
{
    const int n = int(b.items.size());
    b.pushedBy.fill(-1, n);
    b.room.fill(std::numeric_limits<double>::infinity(), n);
    for (int s = 0; s < n; ++s) {
        const Item &sub = b.items.at(s);
        if (sub.kind != Item::SubReport)
            continue;
        for (int i = 0; i < n; ++i) {
            const Item &it = b.items.at(i);
            if (i == s || it.y < sub.y || it.x >= sub.x + sub.w || it.x + it.w <= sub.x || b.pushedBy.at(i) >= 0)
                continue;
            b.pushedBy[i] = s;
            b.room[s] = qMin(b.room.at(s), it.y - sub.y);
        }
    }
}

struct Lookup {
    QString alias, table;
    QVector<QPair<QString, QString>> on; // its field, "Table.Field" it equals
};

struct Total {
    QString name;
    NodePtr value, when;
};

struct Definition {
    QString file;
    QString title;
    QString source;
    QStringList order;
    QStringList documentKey;
    QVector<Lookup> lookups;
    QVector<QPair<QString, QString>> formulas; // defaults, name -> formula text
    QVector<Total> totals;
    NodePtr copies, caption;
    double pageWidth = 595, pageHeight = 842; // 0 height: a roll, as long as its content
    double left = 28, top = 28, right = 28, bottom = 28;
    bool sameSheet = false; // documents follow each other on a page while they fit
    Band pageHeader, documentHeader, documentFooter, pageFooter;
    bool footerAtBottom = true;
    QVector<Band> details;
};

QFont makeFont(const QJsonObject &o)
{
    QFont f(o.value(QStringLiteral("family")).toString(QStringLiteral("DejaVu Sans")));
    f.setPixelSize(qMax(1, o.value(QStringLiteral("size")).toInt(8)));
    f.setBold(o.value(QStringLiteral("bold")).toBool());
    f.setItalic(o.value(QStringLiteral("italic")).toBool());
    // No optional ligatures, so the PDF's text reads back as written.
    f.setStyleStrategy(QFont::PreferNoShaping);
    return f;
}

// Lays a text out in lines of its rectangle's width, paragraph by paragraph
// (a rich text's runs bold, italic or underlined), from the rectangle's top;
// paints it when a painter is given. Returns the height of its lines.
double layoutRichText(const DocumentOp &op, QPainter *painter)
{
    double y = 0;
    qsizetype offset = 0;
    QTextOption option;
    option.setWrapMode(op.wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    option.setAlignment(Qt::Alignment(op.align) & Qt::AlignHorizontal_Mask);
    for (const QString &paragraph : op.text.split(QLatin1Char('\n'))) {
        QTextLayout layout(paragraph, op.font);
        QList<QTextLayout::FormatRange> formats;
        qsizetype at = 0;
        for (const RtfRun &run : op.runs) {
            const qsizetype from = qMax(at, offset), to = qMin(at + run.text.size(), offset + paragraph.size());
            at += run.text.size();
            if (from >= to || !(run.bold || run.italic || run.underline))
                continue;
            QTextLayout::FormatRange range;
            range.start = int(from - offset);
            range.length = int(to - from);
            if (run.bold)
                range.format.setFontWeight(QFont::Bold);
            range.format.setFontItalic(run.italic);
            range.format.setFontUnderline(run.underline);
            formats << range;
        }
        layout.setFormats(formats);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(op.rect.width());
            line.setPosition(QPointF(0, y));
            y += line.height();
        }
        layout.endLayout();
        if (painter)
            layout.draw(painter, op.rect.topLeft());
        offset += paragraph.size() + 1;
    }
    return y;
}

class Parser {
public:
    QString error;

    NodePtr formula(const QJsonValue &v, const QString &where)
    {
        const QString text = v.toString();
        if (text.trimmed().isEmpty() || !error.isEmpty())
            return nullptr;
        FormulaError fe;
        NodePtr n = parseFormula(text, &fe);
        if (!n)
            error = QStringLiteral("%1: %2").arg(where, fe.text());
        return n;
    }

    Band band(const QJsonObject &o, const QString &name, const QStringList &hidden)
    {
        Band b;
        b.present = !o.isEmpty();
        b.height = mm(o.value(QStringLiteral("height")));
        b.when = formula(o.value(QStringLiteral("when")), name);
        for (const QJsonValue &iv : o.value(QStringLiteral("items")).toArray()) {
            const QJsonObject io = iv.toObject();
            Item it;
            it.id = io.value(QStringLiteral("id")).toString();
            if (!it.id.isEmpty() && hidden.contains(it.id, Qt::CaseInsensitive))
                continue;
            const QString type = io.value(QStringLiteral("type")).toString(QStringLiteral("text")).toLower();
            it.kind = type == QLatin1String("line")  ? Item::Line
                : type == QLatin1String("box")       ? Item::Box
                : type == QLatin1String("image")     ? Item::Image
                : type == QLatin1String("subreport") ? Item::SubReport
                                                     : Item::Text;
            it.x = mm(io.value(QStringLiteral("x")));
            it.y = mm(io.value(QStringLiteral("y")));
            it.w = mm(io.value(QStringLiteral("w")));
            it.h = mm(io.value(QStringLiteral("h")), it.kind == Item::Line ? 0 : 4);
            it.value = formula(io.value(it.kind == Item::Image ? QStringLiteral("file") : QStringLiteral("value")),
                               name + QLatin1Char('.') + it.id);
            it.keep = formula(io.value(QStringLiteral("keep")), name + QLatin1Char('.') + it.id);
            it.field = io.value(QStringLiteral("field")).toString();
            it.when = formula(io.value(QStringLiteral("when")), name + QLatin1Char('.') + it.id);
            const QString align = io.value(QStringLiteral("align")).toString().toLower();
            it.align = (align == QLatin1String("right")        ? Qt::AlignRight
                            : align == QLatin1String("center") ? Qt::AlignHCenter
                                                               : Qt::AlignLeft)
                | (io.value(QStringLiteral("wrap")).toBool() ? Qt::AlignTop : Qt::AlignVCenter);
            it.font = makeFont(io.value(QStringLiteral("font")).toObject());
            it.wrap = io.value(QStringLiteral("wrap")).toBool();
            it.lines = qMax(1, io.value(QStringLiteral("lines")).toInt(1));
            it.grow = io.value(QStringLiteral("grow")).toBool();
            it.border = io.value(QStringLiteral("border")).toBool();
            it.fill = io.value(QStringLiteral("fill")).toBool();
            it.pen = io.value(QStringLiteral("pen")).toDouble(0.5);
            it.report = io.value(QStringLiteral("report")).toString();
            for (const QJsonValue &lv : io.value(QStringLiteral("links")).toArray()) {
                const QJsonArray pair = lv.toArray();
                it.links.append({pair.at(0).toString(), formula(pair.at(1), name + QStringLiteral(".links"))});
            }
            b.items.append(it);
        }
        markPushed(b);
        return b;
    }
};

bool loadDefinition(const QString &file, Definition *d, QString *error)
{
    QJsonObject o;
    if (!loadDefinitionObject(file, &o, error))
        return false;
    d->file = file;
    d->title = o.value(QStringLiteral("title")).toString();
    const QJsonObject src = o.value(QStringLiteral("source")).toObject();
    d->source = src.value(QStringLiteral("table")).toString();
    for (const QJsonValue &v : src.value(QStringLiteral("order")).toArray())
        d->order << v.toString();
    for (const QJsonValue &v : src.value(QStringLiteral("document")).toArray())
        d->documentKey << v.toString();
    for (const QJsonValue &lv : o.value(QStringLiteral("lookups")).toArray()) {
        const QJsonObject lo = lv.toObject();
        Lookup l{lo.value(QStringLiteral("alias")).toString(), lo.value(QStringLiteral("table")).toString(), {}};
        if (l.alias.isEmpty())
            l.alias = l.table;
        for (const QJsonValue &pv : lo.value(QStringLiteral("on")).toArray())
            l.on.append({pv.toArray().at(0).toString(), pv.toArray().at(1).toString()});
        d->lookups.append(l);
    }
    const QJsonObject formulas = o.value(QStringLiteral("formulas")).toObject();
    for (auto it = formulas.begin(); it != formulas.end(); ++it)
        d->formulas.append({it.key(), it.value().toString()});
    QStringList hidden;
    for (const QJsonValue &v : o.value(QStringLiteral("hide")).toArray())
        hidden << v.toString();
    Parser p;
    for (const QJsonValue &tv : o.value(QStringLiteral("totals")).toArray()) {
        const QJsonObject to = tv.toObject();
        d->totals.append({to.value(QStringLiteral("name")).toString(),
                          p.formula(to.value(QStringLiteral("value")), QStringLiteral("totals")),
                          p.formula(to.value(QStringLiteral("when")), QStringLiteral("totals"))});
    }
    const QJsonObject copies = o.value(QStringLiteral("copies")).toObject();
    d->copies = p.formula(copies.value(QStringLiteral("count")), QStringLiteral("copies"));
    d->caption = p.formula(copies.value(QStringLiteral("caption")), QStringLiteral("copies"));
    const QJsonObject page = o.value(QStringLiteral("page")).toObject();
    d->pageWidth = mm(page.value(QStringLiteral("width")), 210);
    d->pageHeight = mm(page.value(QStringLiteral("height")), 297);
    d->sameSheet = page.value(QStringLiteral("sameSheet")).toBool();
    const QJsonArray margins = page.value(QStringLiteral("margins")).toArray();
    if (margins.size() == 4) {
        d->left = mm(margins.at(0));
        d->top = mm(margins.at(1));
        d->right = mm(margins.at(2));
        d->bottom = mm(margins.at(3));
    }
    const QJsonObject bands = o.value(QStringLiteral("bands")).toObject();
    d->pageHeader = p.band(bands.value(QStringLiteral("pageHeader")).toObject(), QStringLiteral("pageHeader"), hidden);
    d->documentHeader =
        p.band(bands.value(QStringLiteral("documentHeader")).toObject(), QStringLiteral("documentHeader"), hidden);
    const QJsonObject footer = bands.value(QStringLiteral("documentFooter")).toObject();
    d->documentFooter = p.band(footer, QStringLiteral("documentFooter"), hidden);
    d->footerAtBottom =
        footer.value(QStringLiteral("anchor")).toString(QStringLiteral("bottom")) == QLatin1String("bottom");
    d->pageFooter = p.band(bands.value(QStringLiteral("pageFooter")).toObject(), QStringLiteral("pageFooter"), hidden);
    for (const QJsonValue &dv : bands.value(QStringLiteral("details")).toArray())
        d->details.append(p.band(dv.toObject(), QStringLiteral("details"), hidden));
    if (!p.error.isEmpty()) {
        *error = QStringLiteral("%1: %2").arg(QFileInfo(file).fileName(), p.error);
        return false;
    }
    if (d->source.isEmpty()) {
        *error = QStringLiteral("%1: falta el origen de datos (\"source\")").arg(QFileInfo(file).fileName());
        return false;
    }
    return true;
}

// ---- data ----

using Row = QHash<QString, QVariant>; // "TABLE.FIELD" upper-cased

QString key(const QString &table, const QString &field)
{
    return (table + QLatin1Char('.') + field).toUpper();
}

bool validName(const QString &n)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_@][A-Za-z0-9_ \\-]*$"));
    return re.match(n).hasMatch();
}

QString quoted(const QString &n)
{
    return QLatin1Char('[') + n.trimmed() + QLatin1Char(']');
}

Row readRow(const QSqlQuery &q, const QString &table)
{
    Row r;
    const QSqlRecord rec = q.record();
    for (int i = 0; i < rec.count(); ++i) {
        const QString k = key(table, rec.fieldName(i));
        if (!r.contains(k))
            r.insert(k, rec.value(i));
    }
    return r;
}

// Parses "Name = 'value'" (or "Name='value'") into name and formula text.
QPair<QString, QString> splitFormula(const QString &assignment)
{
    const int eq = assignment.indexOf(QLatin1Char('='));
    if (eq < 0)
        return {assignment.trimmed(), QString()};
    return {assignment.left(eq).trimmed(), assignment.mid(eq + 1).trimmed()};
}

struct Failure {
    int number;
    QString text;
};

class Producer {
public:
    Producer(const platform::ReportRequest &request, const Definition &def, ReportConnection *cnn)
        : m_request(request), m_def(def), m_cnn(cnn)
    {
        for (const auto &f : def.formulas)
            m_formulaText.insert(f.first.toLower(), f.second);
        for (const QString &f : request.formulaList()) {
            const auto [name, text] = splitFormula(f);
            if (!name.isEmpty())
                m_formulaText.insert(name.toLower(), text);
        }
    }

    // Reads the rows of the source that the selection (and `extra`, bound
    // equality terms) chooses, in the definition's order.
    QVector<Row> rows(const QString &selection, const QVector<QPair<QString, QVariant>> &extra)
    {
        QString sql = QStringLiteral("SELECT s.* FROM ") + m_cnn->confidentialSql(m_def.source) + QStringLiteral(" s");
        QVariantList params;
        QStringList where;
        QHash<QString, QString> joined; // alias (upper) -> SQL alias
        auto lookupOf = [&](const QString &alias) -> const Lookup * {
            for (const Lookup &l : m_def.lookups)
                if (l.alias.compare(alias, Qt::CaseInsensitive) == 0)
                    return &l;
            return nullptr;
        };
        std::function<QString(const QString &)> sqlAlias = [&](const QString &table) -> QString {
            if (table.compare(m_def.source, Qt::CaseInsensitive) == 0)
                return QStringLiteral("s");
            if (joined.contains(table.toUpper()))
                return joined.value(table.toUpper());
            const Lookup *l = lookupOf(table);
            if (!l)
                return QString();
            const QString a = QStringLiteral("j%1").arg(joined.size() + 1);
            joined.insert(table.toUpper(), a);
            QStringList on;
            for (const auto &[own, other] : l->on) {
                const int dot = other.indexOf(QLatin1Char('.'));
                const QString otherAlias = sqlAlias(other.left(dot));
                if (otherAlias.isEmpty() || !validName(own) || !validName(other.mid(dot + 1)))
                    throw Failure{err::BadDefinition, QStringLiteral("Relación no válida: %1").arg(other)};
                on << QStringLiteral("%1.%2 = %3.%4").arg(a, quoted(own), otherAlias, quoted(other.mid(dot + 1)));
            }
            sql += QStringLiteral(" LEFT JOIN %1 %2 ON %3")
                       .arg(m_cnn->confidentialSql(l->table), a, on.join(QStringLiteral(" AND ")));
            return a;
        };
        QVector<NodePtr> residual;
        if (!selection.trimmed().isEmpty()) {
            FormulaError fe;
            const NodePtr root = parseFormula(selection, &fe);
            if (!root)
                throw Failure{err::FormulaError, fe.text()};
            SqlContext ctx;
            ctx.field = [&](const QString &table, const QString &field, QString *out, QString *e) {
                const QString a = sqlAlias(table);
                if (a.isEmpty() || !validName(field)) {
                    *e = QStringLiteral("Campo desconocido: {%1.%2}").arg(table, field);
                    return false;
                }
                *out = a + QLatin1Char('.') + quoted(field);
                return true;
            };
            ctx.formula = [&](const QString &name) { return formulaTree(name); };
            ctx.parameter = [](const QString &, bool *found) {
                *found = false;
                return QVariant();
            };
            SelectionSql sel;
            if (!translateSelection(root, ctx, &sel, &fe))
                throw Failure{err::FormulaError, fe.text()};
            if (!sel.where.isEmpty()) {
                where << QLatin1Char('(') + sel.where + QLatin1Char(')');
                params += sel.params;
            }
            residual = sel.residual;
        }
        for (const auto &[field, value] : extra) {
            if (!validName(field))
                throw Failure{err::BadDefinition, QStringLiteral("Campo no válido: %1").arg(field)};
            where << QStringLiteral("s.") + quoted(field) + QStringLiteral(" = ?");
            params << value;
        }
        if (!where.isEmpty())
            sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
        QStringList order;
        for (const QString &o : m_def.order)
            if (validName(o))
                order << QStringLiteral("s.") + quoted(o);
        if (!order.isEmpty())
            sql += QStringLiteral(" ORDER BY ") + order.join(QStringLiteral(", "));
        QString e;
        QSqlQuery q = m_cnn->openQuery(sql, params, &e);
        if (!q.isActive())
            throw Failure{err::DataError, e.isEmpty() ? sql : e};
        QVector<Row> out;
        while (q.next()) {
            Row r = readRow(q, m_def.source);
            bool keep = true;
            for (const NodePtr &n : residual) {
                m_row = &r;
                keep = keep && truthValue(eval(n));
            }
            if (keep)
                out.append(r);
        }
        m_row = nullptr;
        return out;
    }

    // The lookups' values joined into a row (each lookup read once per key).
    void completeRow(Row &r)
    {
        for (const Lookup &l : m_def.lookups) {
            QVariantList params;
            QStringList terms;
            QString cacheKey = l.alias;
            for (const auto &[own, other] : l.on) {
                const QVariant v = r.value(other.toUpper());
                terms << quoted(own) + QStringLiteral(" = ?");
                params << v;
                cacheKey += QLatin1Char('\x1f') + v.toString();
            }
            if (!m_lookupCache.contains(cacheKey)) {
                const QString sql = QStringLiteral("SELECT TOP 1 * FROM %1 WHERE %2")
                                        .arg(m_cnn->confidentialSql(l.table), terms.join(QStringLiteral(" AND ")));
                QString e;
                QSqlQuery q = m_cnn->openQuery(sql, params, &e);
                if (!q.isActive())
                    throw Failure{err::DataError, e.isEmpty() ? sql : e};
                m_lookupCache.insert(cacheKey, q.next() ? readRow(q, l.alias) : Row());
            }
            const Row found = m_lookupCache.value(cacheKey);
            for (auto it = found.begin(); it != found.end(); ++it)
                r.insert(it.key(), it.value());
        }
    }

    NodePtr formulaTree(const QString &name)
    {
        const QString k = name.toLower();
        if (m_trees.contains(k))
            return m_trees.value(k);
        NodePtr n;
        const QString text = m_formulaText.value(k);
        if (!text.isEmpty()) {
            FormulaError fe;
            n = parseFormula(text, &fe);
            if (!n)
                throw Failure{err::FormulaError, QStringLiteral("%1: %2").arg(name, fe.text())};
        }
        m_trees.insert(k, n);
        return n;
    }

    QVariant eval(const NodePtr &n)
    {
        if (!n)
            return QVariant();
        const EvalContext ctx = contextFor();
        FormulaError fe;
        const QVariant v = evaluate(n, ctx, &fe);
        if (fe.isSet())
            throw Failure{err::FormulaError, fe.text()};
        return v;
    }

    // ---- layout ----

    void produce(const QString &selection, DocumentPages *out)
    {
        QVector<Row> all = rows(selection, {});
        for (Row &r : all)
            completeRow(r);
        int i = 0;
        while (i < all.size()) {
            int j = i + 1;
            while (j < all.size() && sameDocument(all.at(i), all.at(j)))
                ++j;
            document(all.mid(i, j - i), out);
            i = j;
        }
    }

    // Lays the rows of a sub-report out in a column of width w from (x, y);
    // returns the height used on the last page it reaches. Laid out in a
    // document's page (m_nextPage set), a band that does not fit above the
    // page's footer goes on a new page, after the sub-report's own header
    // again: `y` and `ops` are then where it goes on (the top of the new
    // page's body, its operations).
    double subReport(const Item &it, double x, double &y, QVector<DocumentOp> *&ops)
    {
        // Its definition and its own connection (with the sub-report's
        // logon) are read once per run, not once per document that shows it.
        std::unique_ptr<Definition> &sub = m_subDefinitions[it.report];
        QString e;
        if (!sub) {
            const QString base = QFileInfo(m_def.file).absolutePath();
            QString file = findReportFile(base + QLatin1Char('/') + it.report + QStringLiteral(".RPT"));
            if (file.isEmpty())
                file = findReportFile(it.report);
            if (file.isEmpty())
                throw Failure{err::ReportNotFound, QStringLiteral("No se encontró el Subreporte: %1").arg(it.report)};
            auto leida = std::make_unique<Definition>();
            if (!loadDefinition(file, leida.get(), &e))
                throw Failure{err::BadDefinition, e};
            sub = std::move(leida);
        }
        QVector<QPair<QString, QVariant>> extra;
        for (const auto &[field, value] : it.links)
            extra.append({field, eval(value)});
        QString logon = m_request.logons.value(it.report).connect;
        if (logon.isEmpty())
            logon = m_request.logonText();
        std::unique_ptr<ReportConnection> &cnn = m_subConnections[logon];
        if (!cnn) {
            cnn = reportDataProvider()->open(logon, &e);
            if (!cnn) {
                m_subConnections.erase(logon);
                throw Failure{err::LogonError, e};
            }
        }
        platform::ReportRequest subRequest;
        Producer p(subRequest, *sub, cnn.get());
        QVector<Row> rows = p.rows(QString(), extra);
        double used = 0;
        auto paint = [&](const Band &b) {
            p.paintBand(b, x, y + used, ops);
            used += b.height;
        };
        auto put = [&](const Band &b) {
            if (!b.present || (b.when && !truthValue(p.eval(b.when))))
                return;
            // Nothing but the page's headers above it: it goes here, however tall.
            if (m_nextPage && y + used + b.height > m_bodyBottom && y + used > m_bodyTop + 0.01) {
                y = m_nextPage();
                ops = &m_pagesOut->pages.last().ops;
                used = 0;
                if (&b != &sub->documentHeader && sub->documentHeader.present)
                    paint(sub->documentHeader);
            }
            paint(b);
        };
        p.m_totals.clear();
        for (Row &r : rows)
            p.completeRow(r);
        p.sumTotals(rows);
        p.m_row = rows.isEmpty() ? nullptr : &rows.first();
        if (!rows.isEmpty())
            put(sub->documentHeader);
        for (Row &r : rows) {
            p.m_row = &r;
            for (const Band &b : sub->details)
                if (!b.when || truthValue(p.eval(b.when))) {
                    put(b);
                    break;
                }
        }
        p.m_row = rows.isEmpty() ? nullptr : &rows.last();
        if (!rows.isEmpty())
            put(sub->documentFooter);
        Q_UNUSED(it.w);
        return used;
    }

private:
    EvalContext contextFor()
    {
        EvalContext ctx;
        ctx.field = [this](const QString &table, const QString &field, bool *found) {
            *found = true;
            return m_row ? m_row->value(key(table, field)) : QVariant();
        };
        ctx.formula = [this](const QString &name, bool *found, FormulaError *fe) -> QVariant {
            *found = true;
            const QString k = name.toLower();
            if (m_special.contains(k))
                return m_special.value(k);
            if (m_totals.contains(k))
                return m_totals.value(k);
            if (++m_depth > 20) {
                --m_depth;
                fe->message = QStringLiteral("fórmula circular: %1").arg(name);
                return QVariant();
            }
            const NodePtr t = formulaTree(name);
            const QVariant v = t ? evaluate(t, contextFor(), fe) : QVariant(QString());
            --m_depth;
            return v;
        };
        ctx.parameter = [](const QString &, bool *found) {
            *found = false;
            return QVariant();
        };
        return ctx;
    }

    bool sameDocument(const Row &a, const Row &b) const
    {
        for (const QString &f : m_def.documentKey) {
            const QString k = key(m_def.source, f);
            if (a.value(k).toString().trimmed().compare(b.value(k).toString().trimmed(), Qt::CaseInsensitive) != 0)
                return false;
        }
        return true;
    }

    void sumTotals(const QVector<Row> &rows)
    {
        m_totals.clear();
        for (const Total &t : m_def.totals) {
            // Added exactly, as the decimals the rows write.
            platform::Decimal sum;
            for (const Row &r : rows) {
                m_row = &r;
                if (t.when && !truthValue(eval(t.when)))
                    continue;
                bool ok = false;
                const platform::Decimal d = decimalDe(eval(t.value), &ok);
                if (ok)
                    sum = sum + d;
            }
            m_totals.insert(t.name.toLower(), sum.toDouble());
        }
    }

    // Paints the band's items; the items a sub-report pushes go last, below
    // it by what it took beyond its room (on the page where it ended).
    void paintBand(const Band &b, double x0, double y0, QVector<DocumentOp> *ops)
    {
        QVector<double> excess(b.items.size(), 0.0);
        for (const bool pushed : {false, true})
            for (int i = 0; i < b.items.size(); ++i) {
                const int by = b.pushedBy.value(i, -1);
                if ((by >= 0) != pushed)
                    continue;
                const Item &it = b.items.at(i);
                const double shift = by >= 0 ? excess.at(by) : 0.0;
                if (shift > 0)
                    m_grow = qMax(m_grow, b.height + shift);
                double top = y0 + shift;
                const double used = paintItem(it, x0, top, ops);
                // A sub-report continued on a new page moved the band's top
                // there: the items after it follow.
                y0 = top - shift;
                // What it took beyond the room above the items it pushes.
                if (it.kind == Item::SubReport && std::isfinite(b.room.at(i)))
                    excess[i] = qMax(0.0, used - b.room.at(i));
            }
    }

    // Paints one item of a band whose top is y0; returns a sub-report's
    // height (0 for the other items). A sub-report that goes on on a new page
    // moves y0 to where the band's top is there.
    double paintItem(const Item &it, double x0, double &y0, QVector<DocumentOp> *ops)
    {
        if (it.when && !truthValue(eval(it.when)))
            return 0;
        const QRectF r(x0 + it.x, y0 + it.y, it.w, it.h);
        DocumentOp op;
        op.rect = r;
        op.pen = it.pen;
        switch (it.kind) {
        case Item::Line:
            op.kind = DocumentOp::Line;
            op.rect = QRectF(QPointF(x0 + it.x, y0 + it.y), QPointF(x0 + it.x + it.w, y0 + it.y + it.h));
            ops->append(op);
            break;
        case Item::Box:
            op.kind = DocumentOp::Box;
            op.fill = it.fill;
            ops->append(op);
            break;
        case Item::Image: {
            QImage img;
            if (!it.field.isEmpty()) {
                const QVariant v = m_row ? m_row->value(it.field.toUpper()) : QVariant();
                img = QImage::fromData(v.toByteArray());
            } else if (it.value) {
                const QString name = valueToText(eval(it.value)).trimmed().replace(QLatin1Char('\\'), QLatin1Char('/'));
                if (!name.isEmpty())
                    img = QImage(platform::findNoCase(platform::programFolder(), name));
            }
            if (!img.isNull()) {
                op.kind = DocumentOp::Image;
                op.image = img;
                ops->append(op);
            }
            break;
        }
        case Item::SubReport: {
            double at = y0 + it.y;
            const double h = subReport(it, x0 + it.x, at, ops);
            if (at != y0 + it.y) {
                // Continued on a new page: the rest of the band goes there,
                // its top where the sub-report goes on.
                const double shift = at - (y0 + it.y);
                y0 += shift;
                m_bandTop += shift;
                m_grow = 0;
            }
            m_grow = qMax(m_grow, it.y + h);
            return h;
        }
        case Item::Text: {
            op.kind = DocumentOp::Text;
            op.text = valueToText(eval(it.value));
            if (it.keep) {
                op.keep = valueToText(eval(it.keep));
                op.text += op.keep;
            }
            op.font = it.font;
            op.align = it.align;
            op.wrap = it.wrap;
            op.lines = it.lines;
            // A rich text (a task's or diary's RTF) prints as its paragraphs and styles.
            if (isRtfText(op.text)) {
                op.runs = rtfRuns(op.text);
                op.text.clear();
                for (const RtfRun &run : op.runs)
                    op.text += run.text;
            }
            if (it.grow && it.wrap && !op.text.isEmpty()) {
                DocumentOp measured = op;
                if (measured.runs.isEmpty())
                    measured.runs = {RtfRun{op.text}};
                m_grow = qMax(m_grow, it.y + layoutRichText(measured, nullptr));
            }
            if (it.border || it.fill) {
                DocumentOp box;
                box.kind = DocumentOp::Box;
                box.rect = r;
                box.fill = it.fill;
                box.pen = it.border ? it.pen : 0;
                ops->append(box);
                op.rect = r.adjusted(1.5, 0, -1.5, 0);
            }
            if (!op.text.isEmpty())
                ops->append(op);
            break;
        }
        }
        return 0;
    }

    // One document: its copies, each a run of pages with page numbers of its own.
    void document(const QVector<Row> &rows, DocumentPages *out)
    {
        Row first = rows.first();
        Row last = rows.last();
        sumTotals(rows);
        m_row = &first;
        int copies = 1;
        if (m_def.copies)
            copies = qBound(1, int(eval(m_def.copies).toDouble()), 20);
        for (int c = 1; c <= copies; ++c) {
            m_special.insert(QStringLiteral("copynumber"), double(c));
            m_row = &first;
            m_special.insert(QStringLiteral("copycaption"),
                             m_def.caption ? valueToText(eval(m_def.caption)) : QString());
            const int firstPage = out->pages.size();
            copy(rows, first, last, out);
            if (m_def.sameSheet)
                shareSheet(firstPage, out);
        }
    }

    // A document run of one page moves up to the end of the page before it
    // when it fits there, below a cutting line.
    void shareSheet(int runPage, DocumentPages *out)
    {
        if (runPage < 1 || out->pages.size() != runPage + 1)
            return;
        constexpr double gap = 4 * kPointsPerMm;
        DocumentPage &before = out->pages[runPage - 1];
        DocumentPage &run = out->pages[runPage];
        const double offset = before.used + gap - m_def.top;
        if (offset + run.used > m_def.pageHeight - m_def.bottom)
            return;
        DocumentOp cut;
        cut.kind = DocumentOp::Line;
        cut.pen = 0.3;
        const double y = before.used + gap / 2;
        cut.rect = QRectF(QPointF(m_def.left, y), QPointF(m_def.pageWidth - m_def.right, y));
        before.ops.append(cut);
        for (DocumentOp op : run.ops) {
            op.rect.translate(0, offset);
            before.ops.append(op);
        }
        before.used = offset + run.used;
        out->pages.removeLast();
    }

    void copy(const QVector<Row> &rows, Row &first, Row &last, DocumentPages *out)
    {
        const bool roll = m_def.pageHeight <= 0;
        const double height = roll ? 1e9 : m_def.pageHeight;
        const int firstPage = out->pages.size();
        const double footerTop = height - m_def.bottom - (m_def.pageFooter.present ? m_def.pageFooter.height : 0);
        double y = 0;
        // Once the lines are done, a page the footer goes on to holds no
        // lines: it repeats the page's header, not the document's (whose
        // headings name the lines' columns).
        bool inFooter = false;
        auto startPage = [&] {
            out->pages.append(DocumentPage{QSizeF(m_def.pageWidth, height), {}});
            y = m_def.top;
            m_row = &first;
            y += put(m_def.pageHeader, y);
            if (!inFooter)
                y += put(m_def.documentHeader, y);
            m_bodyTop = y;
        };
        startPage();
        const double bodyTop = m_bodyTop;
        // The footer is laid out whole: its height with what its sub-reports
        // take is known before the lines, so the last line goes on to the
        // footer's page with it rather than leave it a page of its own.
        const Band &f = m_def.documentFooter;
        m_row = &last;
        const bool withFooter = f.present && (!f.when || truthValue(eval(f.when)));
        const double footerHeight = withFooter && !roll ? measure(f) : 0;
        // It fits a page, after the headers and a line: it never splits.
        const bool whole = footerHeight <= footerTop - bodyTop - (m_def.details.isEmpty() ? 0 : maxDetailHeight());
        int lastLine = -1;
        for (int i = int(rows.size()) - 1; i >= 0 && lastLine < 0; --i) {
            m_row = &rows.at(i);
            for (const Band &b : m_def.details)
                if (!b.when || truthValue(eval(b.when))) {
                    lastLine = i;
                    break;
                }
        }
        // A sub-report longer than the room left goes on on new pages, each
        // with the page's headers; the band being painted keeps its row.
        if (!roll) {
            m_bodyBottom = footerTop;
            m_nextPage = [&] {
                const Row *row = m_row;
                const double grow = m_grow, bandTop = m_bandTop;
                startPage();
                m_row = row;
                m_grow = grow;
                m_bandTop = bandTop;
                return y;
            };
        }
        const auto sinFlujo = qScopeGuard([this] { m_nextPage = nullptr; });
        for (int i = 0; i < rows.size(); ++i) {
            const Row &r = rows.at(i);
            m_row = &r;
            for (const Band &b : m_def.details) {
                if (b.when && !truthValue(eval(b.when)))
                    continue;
                const double below = i == lastLine && whole ? footerHeight : 0;
                if (y + b.height + below > footerTop && y > m_bodyTop + 0.01) {
                    startPage();
                    m_row = &r;
                }
                y += put(b, y);
                break;
            }
        }
        m_row = &last;
        if (withFooter) {
            const double need = whole ? footerHeight : f.height;
            inFooter = true;
            if (!roll && y + need > footerTop && y > m_bodyTop + 0.01)
                startPage();
            m_row = &last;
            const bool bottom = !roll && !m_def.sameSheet && m_def.footerAtBottom && whole;
            const double at = bottom ? footerTop - footerHeight : y;
            y = at + put(f, at);
        }
        const int pages = out->pages.size() - firstPage;
        for (int p = 0; p < pages; ++p) {
            DocumentPage &page = out->pages[firstPage + p];
            m_special.insert(QStringLiteral("pagenumber"), double(p + 1));
            m_special.insert(QStringLiteral("totalpagecount"), double(pages));
            // On a shared sheet the last page's footer follows its content.
            const bool follows = roll || (m_def.sameSheet && p == pages - 1);
            if (m_def.pageFooter.present) {
                const double at = follows ? y : footerTop;
                paintBand(m_def.pageFooter, m_def.left, at, &page.ops);
                if (follows)
                    y += m_def.pageFooter.height;
            }
            page.used = follows ? y : height - m_def.bottom;
            if (roll)
                page.size.setHeight(y + m_def.bottom);
        }
    }

    // The height a band takes as it is painted now (its sub-reports' rows
    // counted), painted nowhere and never going on to a new page.
    double measure(const Band &b)
    {
        if (!b.present || (b.when && !truthValue(eval(b.when))))
            return 0;
        QVector<DocumentOp> nowhere;
        const std::function<double()> next = std::exchange(m_nextPage, nullptr);
        const double grow = m_grow, bandTop = m_bandTop;
        m_grow = 0;
        m_bandTop = 0;
        paintBand(b, m_def.left, 0, &nowhere);
        const double h = qMax(b.height, m_grow);
        m_nextPage = next;
        m_grow = grow;
        m_bandTop = bandTop;
        return h;
    }

    double maxDetailHeight() const
    {
        double h = 0;
        for (const Band &b : m_def.details)
            h = qMax(h, b.height);
        return h;
    }

    // Paints a band on the last page at y; returns how far down it takes
    // the page from y (its height, grown by a sub-report; a sub-report that
    // went on on new pages ends on the last of them), 0 when its condition
    // does not hold.
    double put(const Band &b, double y)
    {
        if (!b.present || (b.when && !truthValue(eval(b.when))))
            return 0;
        m_grow = 0;
        m_bandTop = y;
        paintBand(b, m_def.left, y, &m_pagesOut->pages.last().ops);
        return m_bandTop - y + qMax(b.height, m_grow);
    }

public:
    DocumentPages *m_pagesOut = nullptr;

private:
    const platform::ReportRequest &m_request;
    const Definition &m_def;
    ReportConnection *m_cnn;
    QHash<QString, QString> m_formulaText;
    QHash<QString, NodePtr> m_trees;
    QHash<QString, QVariant> m_special;
    QHash<QString, QVariant> m_totals;
    QHash<QString, Row> m_lookupCache;
    std::map<QString, std::unique_ptr<Definition>> m_subDefinitions;       // by report name
    std::map<QString, std::unique_ptr<ReportConnection>> m_subConnections; // by logon
    const Row *m_row = nullptr;
    int m_depth = 0;
    double m_grow = 0;
    double m_bandTop = 0; // where the band being painted begins (on the last page)
    // While a copy's pages are laid out: starts a page (its headers painted)
    // and returns the top of its body; and the body's top and bottom.
    std::function<double()> m_nextPage;
    double m_bodyTop = 0, m_bodyBottom = 0;
};

// The widest number of decimals a layout prints (a rate as stored).
constexpr int kMaxDecimales = 6;

// A function's argument as text (Null an empty text).
QString textoDe(const QVariant &v)
{
    return v.isNull() || !v.isValid() ? QString() : v.toString();
}

// ImporteTexto(x): "1.234,56" (the printed form of the auxiliary rows) or
// "1234.56" as a number.
QVariant importeTexto(const QVariantList &a, QString *)
{
    return decimalDe(a.value(0)).toDouble();
}

// A number as the operator reads amounts, rounded once as every figure of
// a document: "1.234,56"; NumeroTexto(x, d) with d decimals (2 when not
// given), NumeroTexto(x, d, m) with at least d and up to m, the zeros beyond
// d dropped (a quantity or a rate as stored: "0,755", "1.234,56789").
QVariant numeroTexto(const QVariantList &a, QString *)
{
    const int minimo = a.size() > 1 ? qBound(0, int(a.value(1).toDouble()), kMaxDecimales) : 2;
    const int maximo = a.size() > 2 ? qBound(minimo, int(a.value(2).toDouble()), kMaxDecimales) : minimo;
    return cifraTexto(a.value(0), minimo, maximo);
}

// The receiver a document names, as its page prints it ("CUIT:
// 30-70999888-5", nothing for an unidentified one):
// ReceptorTexto(kind, number, account's CUIT[, letter]), the rule of its QR
// (the letter of an A or M document reads a number without a kind as a CUIT).
QVariant receptorTexto(const QVariantList &a, QString *)
{
    return platform::leerReceptor(textoDe(a.value(0)), textoDe(a.value(1)), textoDe(a.value(2)), textoDe(a.value(3)))
        .impreso;
}

// A date (or "yyyy-mm-dd..." text) as dd/mm/yyyy.
QVariant fechaTexto(const QVariantList &a, QString *)
{
    const QVariant v = a.value(0);
    QDate d = v.toDate();
    if (!d.isValid())
        d = QDate::fromString(v.toString().left(10), QStringLiteral("yyyy-MM-dd"));
    return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : v.toString();
}

} // namespace

void registerDocumentFunctions()
{
    static const bool once = [] {
        registerFunction(QStringLiteral("ImporteTexto"), 1, 1, importeTexto);
        registerFunction(QStringLiteral("NumeroTexto"), 1, 3, numeroTexto);
        registerFunction(QStringLiteral("ReceptorTexto"), 3, 4, receptorTexto);
        registerFunction(QStringLiteral("FechaTexto"), 1, 1, fechaTexto);
        return true;
    }();
    Q_UNUSED(once);
}

int documentPageCount(const DocumentPages &doc)
{
    return doc.pages.size();
}

QSizeF documentPageSize(const DocumentPages &doc, int page)
{
    return page >= 0 && page < doc.pages.size() ? doc.pages.at(page).size : QSizeF(595, 842);
}

namespace {

// The smallest font a text of several lines is made (points).
constexpr int kMinimoEnRenglones = 6;

// `text` cut with "…" to `ancho`; when it ends with `keep` (or with `keep`
// without its leading blanks, the start of a line), that ending stays whole
// after the cut.
QString cortado(const QFontMetricsF &m, const QString &text, const QString &keep, qreal ancho)
{
    if (m.horizontalAdvance(text) <= ancho)
        return text;
    const QString cola = !keep.trimmed().isEmpty() && text.endsWith(keep) ? keep
        : !keep.trimmed().isEmpty() && text.endsWith(keep.trimmed())      ? keep.trimmed()
                                                                          : QString();
    if (cola.isEmpty())
        return m.elidedText(text, Qt::ElideRight, ancho);
    const QString cuerpo = text.left(text.size() - cola.size()).trimmed();
    return m.elidedText(cuerpo, Qt::ElideRight, qMax<qreal>(0, ancho - m.horizontalAdvance(cola))) + cola;
}

// A text of `op.lines` lines that does not fit them in `font`: its first
// lines as they wrap, the last one cut with "…" (before `op.keep`, which
// stays whole).
void dibujarCortado(QPainter &p, const DocumentOp &op, const QFont &font, const QString &text)
{
    QTextLayout layout(text, font);
    QTextOption opcion;
    opcion.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(opcion);
    QStringList renglones;
    layout.beginLayout();
    for (QTextLine l = layout.createLine(); l.isValid() && renglones.size() < op.lines; l = layout.createLine()) {
        l.setLineWidth(op.rect.width());
        renglones << (renglones.size() + 1 < op.lines ? text.mid(l.textStart(), l.textLength()).trimmed()
                                                      : text.mid(l.textStart()).trimmed());
    }
    layout.endLayout();
    const QFontMetricsF m(font);
    renglones.last() = cortado(m, renglones.last(), op.keep, op.rect.width());
    const qreal alto = m.lineSpacing() * renglones.size();
    qreal y = op.rect.top();
    if (op.align & Qt::AlignVCenter)
        y += (op.rect.height() - alto) / 2;
    else if (op.align & Qt::AlignBottom)
        y += op.rect.height() - alto;
    for (const QString &r : renglones) {
        p.drawText(QRectF(op.rect.left(), y, op.rect.width(), m.lineSpacing()),
                   (op.align & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter, r);
        y += m.lineSpacing();
    }
}

} // namespace

void paintDocumentPage(QPainter &p, const DocumentPages &doc, int page)
{
    if (page < 0 || page >= doc.pages.size())
        return;
    p.save();
    for (const DocumentOp &op : doc.pages.at(page).ops) {
        switch (op.kind) {
        case DocumentOp::Line:
            p.setPen(QPen(Qt::black, op.pen));
            p.drawLine(op.rect.topLeft(), op.rect.bottomRight());
            break;
        case DocumentOp::Box:
            p.setPen(op.pen > 0 ? QPen(Qt::black, op.pen) : QPen(Qt::NoPen));
            p.setBrush(op.fill ? QBrush(QColor(235, 235, 235)) : QBrush(Qt::NoBrush));
            p.drawRect(op.rect);
            p.setBrush(Qt::NoBrush);
            break;
        case DocumentOp::Image: {
            const QSizeF s = QSizeF(op.image.size()).scaled(op.rect.size(), Qt::KeepAspectRatio);
            const QRectF target(op.rect.x() + (op.rect.width() - s.width()) / 2,
                                op.rect.y() + (op.rect.height() - s.height()) / 2, s.width(), s.height());
            p.drawImage(target, op.image);
            break;
        }
        case DocumentOp::Text: {
            p.setPen(Qt::black);
            p.setFont(op.font);
            if (!op.runs.isEmpty()) {
                layoutRichText(op, &p);
                break;
            }
            QString text = op.text;
            if (!op.wrap && op.lines > 1
                && QFontMetricsF(op.font).horizontalAdvance(QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')))
                    > op.rect.width() + 0.5) {
                // Too wide for one line: wrapped on up to `lines` lines, the
                // font made smaller only while they do not hold it and never
                // below six points (a text of several lines is read, not
                // measured); beyond that its last line is cut with "…".
                text.replace(QLatin1Char('\n'), QLatin1Char(' '));
                QFont font = op.font;
                const int minimo = qMin(op.font.pixelSize(), kMinimoEnRenglones);
                const auto cabe = [&](const QFont &f) {
                    const QFontMetricsF m(f);
                    const QRectF r = m.boundingRect(op.rect, Qt::TextWordWrap | op.align, text);
                    return r.height() <= op.rect.height() + 0.5 && r.height() <= m.lineSpacing() * op.lines + 0.5
                        && r.width() <= op.rect.width() + 0.5;
                };
                while (!cabe(font) && font.pixelSize() > minimo)
                    font.setPixelSize(font.pixelSize() - 1);
                p.setFont(font);
                if (cabe(font))
                    p.drawText(op.rect, op.align | Qt::TextWordWrap, text);
                else
                    dibujarCortado(p, op, font, text);
                break;
            }
            if (!op.wrap) {
                // A text wider than its field is drawn in a smaller font, never cut
                // (a figure must be read whole); only below a third of its size is
                // it cut.
                text.replace(QLatin1Char('\n'), QLatin1Char(' '));
                QFont font = op.font;
                const qreal ancho = op.rect.width() + 0.5;
                const int minimo = qMax(3, op.font.pixelSize() / 3);
                while (QFontMetricsF(font).horizontalAdvance(text) > ancho && font.pixelSize() > minimo)
                    font.setPixelSize(font.pixelSize() - 1);
                p.setFont(font);
                text = cortado(QFontMetricsF(font), text, op.keep, ancho);
            }
            p.drawText(op.rect, op.align | (op.wrap ? Qt::TextWordWrap : 0), text);
            break;
        }
        }
    }
    p.restore();
}

bool paintDocument(const DocumentPages &doc, QPagedPaintDevice *device, QString *error)
{
    if (doc.pages.isEmpty()) {
        *error = QStringLiteral("El reporte no tiene datos para imprimir");
        return false;
    }
    auto layoutOf = [](const QSizeF &s) {
        return QPageLayout(QPageSize(s, QPageSize::Point, QString(), QPageSize::ExactMatch), QPageLayout::Portrait,
                           QMarginsF(0, 0, 0, 0));
    };
    device->setPageLayout(layoutOf(doc.pages.first().size));
    QPainter p;
    if (!p.begin(device)) {
        *error = QStringLiteral("No se pudo abrir el destino del reporte");
        return false;
    }
    for (int i = 0; i < doc.pages.size(); ++i) {
        if (i > 0) {
            device->setPageLayout(layoutOf(doc.pages.at(i).size));
            if (!device->newPage()) {
                *error = QStringLiteral("No se pudo agregar una página al reporte");
                p.end();
                return false;
            }
        }
        const QRect vp = p.viewport();
        const double scale = vp.width() / doc.pages.at(i).size.width();
        p.save();
        p.scale(scale, scale);
        paintDocumentPage(p, doc, i);
        p.restore();
    }
    return p.end();
}

bool isDocumentDefinition(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = f.read(4096);
    if (head.contains("\"document\"") && head.contains("\"kind\"")) {
        QJsonObject o;
        QString e;
        return loadDefinitionObject(file, &o, &e)
            && o.value(QStringLiteral("kind")).toString() == QLatin1String("document");
    }
    if (head.contains("\"include\"")) {
        QJsonObject o;
        QString e;
        return loadDefinitionObject(file, &o, &e)
            && o.value(QStringLiteral("kind")).toString() == QLatin1String("document");
    }
    return false;
}

bool produceDocument(const platform::ReportRequest &request, const QString &file, RenderedReport *out, int *number,
                     QString *text)
{
    Definition def;
    QString message;
    if (!loadDefinition(file, &def, &message)) {
        *number = err::BadDefinition;
        *text = message;
        return false;
    }
    std::unique_ptr<ReportConnection> connection = reportDataProvider()->open(request.logonText(), &message);
    if (!connection) {
        *number = err::LogonError;
        *text = message.isEmpty() ? QStringLiteral("No se pudo abrir la conexión del reporte") : message;
        return false;
    }
    auto pages = std::make_shared<DocumentPages>();
    try {
        Producer producer(request, def, connection.get());
        producer.m_pagesOut = pages.get();
        producer.produce(request.selectionFormula, pages.get());
    } catch (const Failure &f) {
        *number = f.number;
        *text = f.text;
        return false;
    }
    out->title = def.title;
    out->document = pages;
    return true;
}

} // namespace reportengine
