#include "render/explainjson.h"

#include "render/renderer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace rotation::render {

namespace {

QJsonArray Pair(TPoint p)
{
    return QJsonArray{p.X, p.Y};
}

// Doubles as JSON numbers: Qt writes the shortest text that reads back as
// the same double.
QJsonArray Pair(double x, double y)
{
    return QJsonArray{x, y};
}

QJsonArray Texts(const std::string &x, const std::string &y)
{
    return QJsonArray{QString::fromStdString(x), QString::fromStdString(y)};
}

// A carried point as far as its steps got; a fault is named.
QJsonObject Carried(const TCarriedPoint &c)
{
    QJsonObject o{{"pixel", Pair(c.From)}};
    if (c.Steps >= TCarriedPoint::kWorld)
        o["world"] = Pair(c.WorldX, c.WorldY);
    if (c.Steps >= TCarriedPoint::kTurned)
        o["rotated"] = Pair(c.TurnedX, c.TurnedY);
    if (c.Steps >= TCarriedPoint::kRounded) {
        o["unrounded"] = Texts(DecimalText(c.PixelX, kExtendedDigits), DecimalText(c.PixelY, kExtendedDigits));
        o["unrounded_hex"] = Texts(BitsText(c.PixelX), BitsText(c.PixelY));
        o["lands"] = Pair(c.To);
        o["ties"] = QJsonArray{c.TieX, c.TieY};
        o["inside"] = c.Inside;
    } else {
        o["fault"] = QString::fromStdString(c.Fault);
    }
    return o;
}

const char *OriginName(TPixelOrigin origin, bool fromPicture)
{
    switch (origin) {
    case TPixelOrigin::Clearing:
        // white before the scan: in a picture of one's own, that picture's
        return fromPicture ? "picture" : "clearing";
    case TPixelOrigin::Start:
        return fromPicture ? "picture" : "text";
    case TPixelOrigin::Scan:
        break;
    }
    return "scan";
}

} // namespace

QByteArray ExplanationJson(const TPixelExplanation &e, const TRunFacts &facts, const TScanStats *stats)
{
    QJsonArray chain;
    for (const TCarriedPoint &c : e.Chain)
        chain.append(Carried(c));
    QJsonArray writers;
    for (const TPoint w : e.Writers)
        writers.append(Pair(w));
    QJsonObject o{
        {"pixel", Pair(e.Pixel)},
        {"color", QJsonArray{e.Colour.R, e.Colour.G, e.Colour.B}},
        {"origin", OriginName(e.Origin, facts.FromPicture)},
        {"writes", static_cast<int>(e.Writers.size())},
        {"chain", chain},
        {"writers", writers},
        {"generation", e.Generation()},
        {"hole", e.Hole},
        {"covered", e.Covered},
        {"angle", facts.Degrees},
        {"arithmetic", ArithmeticName()},
        {"reason", QString::fromStdString(ExplanationReason(e, facts))},
    };
    if (e.Rotated)
        o["own_point"] = Carried(e.OwnPoint);
    if (e.TurnedBack.Steps > TCarriedPoint::kNone) {
        // The pixel's own point turned back by the angle: "pixel" is the
        // source the inverse scan reads for it.
        QJsonObject back = Carried(e.TurnedBack);
        back.remove("lands");
        if (e.TurnedBack.Steps == TCarriedPoint::kRounded)
            back["pixel"] = Pair(e.TurnedBack.To);
        if (e.Hole) {
            // Where that source's own rotated point really lands, and those
            // of the sources around it.
            QJsonArray around;
            for (const TCarriedPoint &c : e.Around) {
                around.append(Carried(c));
                if (c.From.X == e.TurnedBack.To.X && c.From.Y == e.TurnedBack.To.Y &&
                    c.Steps == TCarriedPoint::kRounded)
                    back["lands"] = Pair(c.To);
            }
            back["around"] = around;
        }
        o["turned_back"] = back;
    }
    if (stats) {
        QJsonObject counts;
        for (const TStatsName &s : kStatsNames)
            counts[QLatin1String(s.Name)] = static_cast<qint64>(s.Count(*stats));
        o["stats"] = counts;
    }
    QByteArray json = QJsonDocument(o).toJson(QJsonDocument::Indented);
    // Qt writes a double with an integer's value as that integer, and so -0
    // as 0; the angle keeps its sign, as the words say it ("-0°"): "-0" is a
    // JSON number. The angle is the one field of that name.
    if (facts.Degrees == 0 && std::signbit(facts.Degrees))
        json.replace("\"angle\": 0,", "\"angle\": -0,");
    return json;
}

QByteArray MethodExplanationJson(const TMethodExplanation &e)
{
    QByteArray text = "{";
    for (std::size_t i = 0; i < e.Fields.size(); ++i)
        text += QByteArray(i ? ", " : "") + "\"" + QByteArray::fromStdString(e.Fields[i].first) +
                "\": " + QByteArray::fromStdString(e.Fields[i].second);
    text += "}";
    // Laid out as the program's own explanation is, with the reason's text.
    QJsonObject o = QJsonDocument::fromJson(text).object();
    if (!e.Reason.empty())
        o["reason"] = QString::fromStdString(e.Reason);
    return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

} // namespace rotation::render
