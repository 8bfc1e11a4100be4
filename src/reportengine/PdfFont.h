#pragma once
// A TrueType face as a PDF file embeds it: the glyphs the pages show (glyph
// ids kept, every other outline left empty) and the text each glyph stands
// for (the ToUnicode map, so that the text can be searched and extracted).
// The advance widths (the /W array) belong to each size the face is shown
// at: the text engine's advances at that size, so a run of glyphs needs no
// moves between them.
//
// The tables the file is made of are copied from the face when it is loaded:
// a face loaded on one thread is written by another (a QRawFont belongs to
// the thread that made it).
#include <QByteArray>
#include <QRawFont>
#include <QString>

#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace reportengine::pdf {

// Four upper-case hex digits of a 16-bit value.
void appendHex4(QByteArray &b, quint32 v);

// "[g [w ...] ...]": the widths (thousandths of the em) of the glyphs used,
// those whose width is not negative.
QByteArray widthsArray(const std::vector<double> &widths);

// The tables of the faces shown, copied once for the threads that load
// them (the painters of one document's pages) and shared by their faces.
class FaceTables {
public:
    using Tables = std::map<QByteArray, QByteArray>;
    // The tables of the face `key` names, copied from `font` the first time.
    std::shared_ptr<const Tables> of(const QString &key, const QRawFont &font);

private:
    std::mutex m_mutex;
    std::map<QString, std::shared_ptr<const Tables>> m_faces;
};

class EmbeddedFont {
public:
    // False when the face is not a TrueType outline font (no "glyf" table):
    // such a face cannot be embedded this way. `key` names the face in
    // `shared` (null: its tables copied for this face alone).
    bool load(const QRawFont &font, const QString &key = QString(), FaceTables *shared = nullptr);
    int glyphCount() const { return int(m_used.size()); }
    void use(quint32 glyph) { m_used[glyph] = true; }

    // PostScript name with the subset's tag ("ABCDEF+DejaVuSans-Bold").
    QByteArray baseFont() const;
    // The font file: every table a PDF reader needs, the outlines of the
    // glyphs used (and the parts of composite ones) only.
    QByteArray subsetFile() const;
    // The CMap from glyph ids (Identity-H codes) to Unicode.
    QByteArray toUnicode() const;
    // Font descriptor metrics in thousandths of the em.
    int ascent() const { return m_ascent; }
    int descent() const { return m_descent; }
    int capHeight() const { return m_capHeight; }
    QByteArray boundingBox() const;
    bool fixedPitch() const { return m_fixedPitch; }
    bool italic() const { return m_italic; }

private:
    std::vector<quint32> usedGlyphs() const;
    QByteArray table(const char *tag) const;
    // Those the file and the ToUnicode map are made of.
    std::shared_ptr<const FaceTables::Tables> m_tables;
    QByteArray m_name;
    std::vector<bool> m_used;
    int m_ascent = 0, m_descent = 0, m_capHeight = 0;
    int m_bbox[4] = {0, 0, 0, 0};
    bool m_fixedPitch = false, m_italic = false;
};

} // namespace reportengine::pdf
