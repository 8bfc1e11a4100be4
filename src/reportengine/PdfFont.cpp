/*
 * Reads a TrueType face's tables and builds what a PDF file embeds of it: a subset font file and a
 * ToUnicode CMap. Big-endian readers return 0 past the end of the data, and writers append or
 * overwrite values in new tables. FaceTables copies a face's tables once per key, under a mutex,
 * so EmbeddedFont objects on several threads share one copy. load() must come before any other
 * EmbeddedFont call, because it sets the tables and sizes the used-glyph flags that use(),
 * subsetFile(), baseFont() and toUnicode() read. Glyph ids are kept as they are: outlines not used
 * are left empty, so the codes on the pages still index the right glyphs.
 */
#include "PdfFont.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <map>

namespace reportengine::pdf {

namespace {

// A read that does not fit gives 0, so a truncated table reads as zeros rather than past its end,
// and callers take 0 as "none" (no subtables, no groups).
quint16 u16(const QByteArray &b, qsizetype at)
{
    if (at < 0 || at + 2 > b.size())
        return 0;
    return quint16((uchar(b[at]) << 8) | uchar(b[at + 1]));
}

// Same bits taken as signed: 0xFFF6 gives -10.
qint16 s16(const QByteArray &b, qsizetype at)
{
    return qint16(u16(b, at));
}

quint32 u32(const QByteArray &b, qsizetype at)
{
    return (quint32(u16(b, at)) << 16) | u16(b, at + 2);
}

// Appends big-endian, high byte first.
void put16(QByteArray &b, quint16 v)
{
    b.append(char(v >> 8));
    b.append(char(v & 0xff));
}

void put32(QByteArray &b, quint32 v)
{
    put16(b, quint16(v >> 16));
    put16(b, quint16(v & 0xffff));
}

// Overwrites in place with no bounds check: `at + 2` must not pass the end of `b`.
void set16(QByteArray &b, qsizetype at, quint16 v)
{
    b[at] = char(v >> 8);
    b[at + 1] = char(v & 0xff);
}

void set32(QByteArray &b, qsizetype at, quint32 v)
{
    set16(b, at, quint16(v >> 16));
    set16(b, at + 2, quint16(v & 0xffff));
}

// Sum of big-endian 32-bit words modulo 2^32, with the last partial word padded with zero bytes:
// trailing bytes 01 02 03 add 0x01020300.
quint32 checksum(const QByteArray &table)
{
    quint32 sum = 0;
    for (qsizetype i = 0; i < table.size(); i += 4) {
        quint32 word = 0;
        for (int k = 0; k < 4; ++k)
            word = (word << 8) | (i + k < table.size() ? uchar(table[i + k]) : 0);
        sum += word;
    }
    return sum;
}

// Glyph -> character, from the face's Unicode "cmap" subtable (the lowest
// character where several share a glyph).
std::map<quint32, char32_t> charactersOf(const QByteArray &cmap, const std::vector<quint32> &glyphs)
{
    std::map<quint32, char32_t> out;
    std::vector<bool> wanted;
    for (quint32 g : glyphs) {
        if (g >= wanted.size())
            wanted.resize(g + 1, false);
        wanted[g] = true;
    }
    // Keeps the lowest character for a glyph, and only for the glyphs asked for.
    auto add = [&](quint32 glyph, char32_t c) {
        if (glyph < wanted.size() && wanted[glyph]) {
            auto it = out.find(glyph);
            if (it == out.end() || c < it->second)
                out[glyph] = c;
        }
    };
    // The best subtable: full Unicode (format 12), else the BMP (format 4).
    qsizetype best = -1;
    int bestRank = 0;
    const int tables = u16(cmap, 2);
    for (int i = 0; i < tables; ++i) {
        const int platform = u16(cmap, 4 + i * 8), encoding = u16(cmap, 6 + i * 8);
        const qsizetype offset = u32(cmap, 8 + i * 8);
        const int format = u16(cmap, offset);
        int rank = 0;
        // Ranks: full Unicode format 12 scores 4, Windows BMP format 4 scores 3, and format 4
        // under the full-Unicode or Unicode platform scores 2. The highest rank wins, and the
        // first among equals.
        if ((platform == 3 && encoding == 10) || platform == 0)
            rank = format == 12 ? 4 : format == 4 ? 2 : 0;
        else if (platform == 3 && encoding == 1)
            rank = format == 4 ? 3 : 0;
        if (rank > bestRank) {
            bestRank = rank;
            best = offset;
        }
    }
    if (best < 0)
        return out;
    if (u16(cmap, best) == 12) {
        const quint32 groups = u32(cmap, best + 12);
        // The group count is also capped by what fits in the data, so a large count in a truncated
        // table stops at its end.
        for (quint32 i = 0; i < groups && best + 16 + qsizetype(i) * 12 + 12 <= cmap.size(); ++i) {
            const qsizetype at = best + 16 + qsizetype(i) * 12;
            const quint32 first = u32(cmap, at), last = u32(cmap, at + 4), glyph = u32(cmap, at + 8);
            for (quint32 c = first; c <= last && c <= 0x10ffff; ++c)
                add(glyph + (c - first), char32_t(c));
        }
        return out;
    }
    // The header holds the segment count doubled.
    const int segments = u16(cmap, best + 6) / 2;
    // Format 4 layout: end codes at +14, a 2-byte pad, then the start codes, the deltas and the
    // range offsets, each `segments` words long.
    const qsizetype ends = best + 14, starts = ends + 2 * segments + 2, deltas = starts + 2 * segments,
                    ranges = deltas + 2 * segments;
    for (int s = 0; s < segments; ++s) {
        const quint32 end = u16(cmap, ends + 2 * s), start = u16(cmap, starts + 2 * s);
        const quint16 delta = u16(cmap, deltas + 2 * s), range = u16(cmap, ranges + 2 * s);
        // 0xFFFF, the final segment's end marker, is not mapped.
        for (quint32 c = start; c <= end && c != 0xffff; ++c) {
            quint32 glyph;
            if (range == 0) {
                // The delta adds modulo 65536: c 0x41 with delta 0xFFE3 gives glyph 0x24.
                glyph = (c + delta) & 0xffff;
            } else {
                // The range offset counts from its own word, so the glyph word sits at that word's
                // position plus the offset plus 2 per character past `start`.
                glyph = u16(cmap, ranges + 2 * s + range + 2 * (c - start));
                if (glyph != 0)
                    glyph = (glyph + delta) & 0xffff;
            }
            if (glyph != 0)
                add(glyph, char32_t(c));
        }
    }
    return out;
}

} // namespace

// Only the low 16 bits are written.
void appendHex4(QByteArray &b, quint32 v)
{
    static const char digits[] = "0123456789ABCDEF";
    const char h[4] = {digits[(v >> 12) & 0xf], digits[(v >> 8) & 0xf], digits[(v >> 4) & 0xf], digits[v & 0xf]};
    b.append(h, 4);
}

namespace {

std::shared_ptr<const FaceTables::Tables> tablesOf(const QRawFont &font)
{
    auto tables = std::make_shared<FaceTables::Tables>();
    // Tables missing from the face are left out. OS/2 and post are not copied here: load() reads
    // them from the QRawFont itself.
    for (const char *tag : {"cmap", "cvt ", "fpgm", "glyf", "head", "hhea", "hmtx", "loca", "maxp", "prep"}) {
        QByteArray data = font.fontTable(tag);
        if (!data.isEmpty())
            tables->emplace(QByteArray(tag), std::move(data));
    }
    return tables;
}

} // namespace

std::shared_ptr<const FaceTables::Tables> FaceTables::of(const QString &key, const QRawFont &font)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The first caller of a key copies its tables, under the lock. Later callers get that copy
    // whatever `font` they pass.
    std::shared_ptr<const Tables> &tables = m_faces[key];
    if (!tables)
        tables = tablesOf(font);
    return tables;
}

bool EmbeddedFont::load(const QRawFont &font, const QString &key, FaceTables *shared)
{
    m_tables = shared ? shared->of(key, font) : tablesOf(font);
    const QByteArray head = table("head"), hhea = table("hhea"), maxp = table("maxp");
    // The minimum sizes cover the fields read below and in subsetFile(): head up to its loca
    // format at 50, the hhea ascender and descender, and the maxp glyph count at 4.
    if (head.size() < 54 || hhea.size() < 36 || maxp.size() < 6 || table("glyf").isEmpty() || table("loca").isEmpty())
        return false;
    const int unitsPerEm = u16(head, 18);
    if (unitsPerEm == 0)
        return false;
    // With 2048 units per em, an ascender of 1901 becomes 928.
    const double scale = 1000.0 / unitsPerEm; // font units to thousandths of the em
    // The flags are sized from maxp's glyph count, and use() does not check its argument, so only
    // ids below glyphCount() may be passed to it.
    m_used.assign(u16(maxp, 4), false);
    for (int i = 0; i < 4; ++i)
        m_bbox[i] = int(std::lround(s16(head, 36 + 2 * i) * scale));
    m_ascent = int(std::lround(s16(hhea, 4) * scale));
    m_descent = int(std::lround(s16(hhea, 6) * scale));
    const QByteArray os2 = font.fontTable("OS/2");
    // sCapHeight at offset 88 exists from OS/2 version 2 on; otherwise the ascent stands in for
    // it.
    m_capHeight = u16(os2, 0) >= 2 && os2.size() >= 90 ? int(std::lround(s16(os2, 88) * scale)) : m_ascent;
    const QByteArray post = font.fontTable("post");
    m_fixedPitch = post.size() >= 16 && u32(post, 12) != 0;
    m_italic = font.style() != QFont::StyleNormal;
    QString name = font.familyName();
    const QString style = font.styleName();
    if (!style.isEmpty() && style != QLatin1String("Book") && style != QLatin1String("Regular")
        && style != QLatin1String("Normal"))
        name += QLatin1Char('-') + style;
    // Only printable ASCII outside the PDF delimiters is kept, so spaces are dropped: "DejaVu
    // Sans" with style "Bold" gives "DejaVuSans-Bold".
    for (const QChar c : name)
        if (c.unicode() > 0x20 && c.unicode() < 0x7f && !QStringLiteral("()<>[]{}/%#").contains(c))
            m_name.append(char(c.unicode()));
    if (m_name.isEmpty())
        m_name = "Font";
    return true;
}

QByteArray EmbeddedFont::table(const char *tag) const
{
    const auto it = m_tables->find(QByteArray(tag));
    return it != m_tables->end() ? it->second : QByteArray();
}

std::vector<quint32> EmbeddedFont::usedGlyphs() const
{
    std::vector<quint32> out;
    for (quint32 g = 0; g < m_used.size(); ++g)
        if (m_used[g])
            out.push_back(g);
    return out;
}

QByteArray EmbeddedFont::baseFont() const
{
    // The subset's tag: six capitals that depend on the glyphs it holds.
    size_t h = qHash(m_name);
    // The same name and set of glyphs give the same tag; the six letters are base-26 digits of the
    // hash, lowest first.
    for (quint32 g : usedGlyphs())
        h = h * 31 + g;
    QByteArray tag;
    for (int i = 0; i < 6; ++i, h /= 26)
        tag.append(char('A' + h % 26));
    return tag + '+' + m_name;
}

QByteArray EmbeddedFont::boundingBox() const
{
    return QByteArray::number(m_bbox[0]) + ' ' + QByteArray::number(m_bbox[1]) + ' ' + QByteArray::number(m_bbox[2])
        + ' ' + QByteArray::number(m_bbox[3]);
}

namespace {

// A TrueType file of the given tables (tag, data): the table directory with
// each table's checksum, the tables on four-byte boundaries and the whole
// file's checksum in "head".
QByteArray fontFile(const std::vector<std::pair<QByteArray, QByteArray>> &tables)
{
    const int count = int(tables.size());
    int power = 1, log2 = 0;
    // `power` becomes the largest power of two not above the count: with 9 tables it is 8 and log2
    // is 3, giving a searchRange of 128 and a rangeShift of 16.
    while (power * 2 <= count) {
        power *= 2;
        ++log2;
    }
    QByteArray file;
    put32(file, 0x00010000);
    put16(file, quint16(count));
    put16(file, quint16(power * 16));
    put16(file, quint16(log2));
    put16(file, quint16(count * 16 - power * 16));
    // Table data starts after the 12-byte header and one 16-byte record per table.
    qsizetype offset = 12 + 16 * count;
    qsizetype headAt = 0;
    for (const auto &[tag, data] : tables) {
        file.append(tag);
        put32(file, checksum(data));
        put32(file, quint32(offset));
        put32(file, quint32(data.size()));
        if (tag == "head")
            headAt = offset;
        // Offsets step by the padded length, the same padding the second loop writes.
        offset += (data.size() + 3) & ~qsizetype(3);
    }
    for (const auto &[tag, data] : tables) {
        file.append(data);
        while (file.size() % 4)
            file.append('\0');
    }
    // The caller zeroed head's checkSumAdjustment, so the whole-file sum is taken without it.
    set32(file, headAt + 8, 0xB1B0AFBAu - checksum(file));
    return file;
}

} // namespace

QByteArray EmbeddedFont::subsetFile() const
{
    QByteArray head = table("head");
    const QByteArray loca = table("loca"), glyf = table("glyf");
    // A nonzero indexToLocFormat means 32-bit loca offsets; otherwise 16-bit offsets that are
    // stored halved.
    const bool longLoca = s16(head, 50) != 0;
    const int glyphs = int(m_used.size());
    // Ids beyond the glyph count, or inconsistent loca entries, give an empty range.
    auto glyphRange = [&](quint32 g) -> std::pair<qsizetype, qsizetype> {
        if (g >= quint32(glyphs))
            return {0, 0};
        const qsizetype from = longLoca ? u32(loca, 4 * g) : qsizetype(u16(loca, 2 * g)) * 2;
        const qsizetype to = longLoca ? u32(loca, 4 * g + 4) : qsizetype(u16(loca, 2 * g + 2)) * 2;
        if (from > to || to > glyf.size())
            return {0, 0};
        return {from, to};
    };
    // The glyphs kept: .notdef, those used and the parts of composite ones.
    std::vector<bool> keep(m_used);
    if (!keep.empty())
        keep[0] = true;
    std::vector<quint32> pending = usedGlyphs();
    while (!pending.empty()) {
        const quint32 g = pending.back();
        pending.pop_back();
        const auto [from, to] = glyphRange(g);
        // A negative contour count marks a composite glyph; simple glyphs and glyphs with only a
        // header are skipped.
        if (to - from < 10 || s16(glyf, from) >= 0)
            continue;
        // Each component is flags and a glyph id, then its arguments (words under 0x1, bytes
        // otherwise), then a scale: one value under 0x8, x and y under 0x40, or a 2x2 matrix under
        // 0x80.
        qsizetype at = from + 10;
        for (;;) {
            const quint16 flags = u16(glyf, at);
            const quint16 part = u16(glyf, at + 2);
            // Each part is marked once, so a part shared by several glyphs is queued once and a
            // cycle ends.
            if (part < keep.size() && !keep[part]) {
                keep[part] = true;
                pending.push_back(part);
            }
            at += 4 + ((flags & 0x1) ? 4 : 2);
            if (flags & 0x8)
                at += 2;
            else if (flags & 0x40)
                at += 4;
            else if (flags & 0x80)
                at += 8;
            // 0x20 says more components follow; the loop also stops at the glyph's end.
            if (!(flags & 0x20) || at >= to)
                break;
        }
    }
    QByteArray newGlyf, newLoca;
    newGlyf.reserve(glyf.size() / 8);
    // Every id keeps a loca entry. A glyph not kept gets the same offset as the next one, so its
    // outline is empty.
    for (int g = 0; g < glyphs; ++g) {
        put32(newLoca, quint32(newGlyf.size()));
        if (!keep[g])
            continue;
        const auto [from, to] = glyphRange(quint32(g));
        newGlyf.append(glyf.constData() + from, to - from);
        while (newGlyf.size() % 4)
            newGlyf.append('\0');
    }
    // The closing entry gives glyph count + 1 offsets.
    put32(newLoca, quint32(newGlyf.size()));
    set32(head, 8, 0);  // checkSumAdjustment, set below
    // The new loca is always written with 32-bit offsets.
    set16(head, 50, 1); // long offsets

    // The tables a PDF reader uses of an embedded TrueType font, by tag.
    std::vector<std::pair<QByteArray, QByteArray>> tables;
    // cmap is read only by toUnicode() and is not written into the file.
    for (const char *tag : {"cvt ", "fpgm", "glyf", "head", "hhea", "hmtx", "loca", "maxp", "prep"}) {
        const QByteArray name(tag);
        const QByteArray data = name == "glyf" ? newGlyf
            : name == "loca"                   ? newLoca
            : name == "head"                   ? head
                                               : table(tag);
        if (!data.isEmpty())
            tables.emplace_back(name, data);
    }
    return fontFile(tables);
}

QByteArray widthsArray(const std::vector<double> &widths)
{
    QByteArray out("[");
    const size_t n = widths.size();
    for (size_t i = 0; i < n;) {
        // A negative width ends a run: {500, -1, 250, 300} gives "[0 [500.000] 2 [250.000 300.000]
        // ]".
        if (widths[i] < 0) {
            ++i;
            continue;
        }
        size_t j = i + 1;
        while (j < n && widths[j] >= 0)
            ++j;
        out += QByteArray::number(qulonglong(i)) + " [";
        for (size_t k = i; k < j; ++k) {
            if (k > i)
                out += ' ';
            out += QByteArray::number(widths[k], 'f', 3);
        }
        out += "] ";
        i = j;
    }
    out += ']';
    return out;
}

QByteArray EmbeddedFont::toUnicode() const
{
    const std::map<quint32, char32_t> chars = charactersOf(table("cmap"), usedGlyphs());
    QByteArray out("/CIDInit /ProcSet findresource begin\n"
                   "12 dict begin\n"
                   "begincmap\n"
                   "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                   "/CMapName /Adobe-Identity-UCS def\n"
                   "/CMapType 2 def\n"
                   "1 begincodespacerange\n"
                   "<0000> <FFFF>\n"
                   "endcodespacerange\n");
    auto it = chars.cbegin();
    while (it != chars.cend()) {
        int block = 0;
        QByteArray entries;
        // Entries go in ascending glyph order, at most 100 per beginbfchar block.
        for (; it != chars.cend() && block < 100; ++it, ++block) {
            entries += '<';
            appendHex4(entries, it->first);
            entries += "> <";
            const char32_t c = it->second;
            // Characters beyond the BMP become a UTF-16 surrogate pair: U+1F600 gives D83D DE00.
            if (c > 0xffff) {
                appendHex4(entries, 0xd800 + ((c - 0x10000) >> 10));
                appendHex4(entries, 0xdc00 + ((c - 0x10000) & 0x3ff));
            } else {
                appendHex4(entries, c);
            }
            entries += ">\n";
        }
        out += QByteArray::number(block) + " beginbfchar\n" + entries + "endbfchar\n";
    }
    out += "endcmap\n"
           "CMapName currentdict /CMap defineresource pop\n"
           "end\n"
           "end\n";
    return out;
}

} // namespace reportengine::pdf
