// Paints the built-in pictures of Velmora with QPainter from fixed seeds, so every run writes
// the same bytes. Each picture is written twice: name.png at its own size, and name@2x.png at
// twice the size, painted afresh from the same seeds so a 2x screen gets real detail rather than
// doubled pixels. Drawing is in the 1x picture's coordinates; only per-pixel textures and blurs
// work in device pixels. Regenerate the committed pictures with:
//   cmake --build build --target paint_assets && build/tools/paint_assets src/assets
// It runs headless (QT_QPA_PLATFORM defaults to offscreen).

#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// xorshift32: tiny and identical on every platform, unlike the library generators.
class Rng {
public:
    // A zero seed is swapped for a fixed non-zero one because xorshift started from zero only ever
    // yields zero.
    explicit Rng(quint32 seed) : s(seed ? seed : 0x9E3779B9u) {}
    // Three shift-and-xor steps on the 32-bit state; from a non-zero state the state never returns
    // to zero, so the sequence does not stall.
    quint32 next()
    {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return s;
    }
    // Divides by 2^32, so the result lies in [0, 1) and never reaches 1, even when next() returns
    // 0xFFFFFFFF.
    double unit() { return next() / 4294967296.0; }
    // Uniform in [lo, hi): for example range(3, 7) with unit() at 0.5 gives 5.
    double range(double lo, double hi) { return lo + (hi - lo) * unit(); }

private:
    quint32 s;
};

// Value noise on an integer lattice, hashed from the seed so no table is needed.
double lattice(int x, int y, quint32 seed)
{
    // The value depends only on x, y and seed, so a lattice point gives the same value each time
    // noise() samples it from any of the four neighbouring cells; the shifts and multiplies below
    // spread those inputs over all 32 bits before the division to [0, 1).
    quint32 h = seed ^ (quint32(x) * 0x27D4EB2Du) ^ (quint32(y) * 0x165667B1u);
    h ^= h >> 15;
    h *= 0x85EBCA77u;
    h ^= h >> 13;
    h *= 0xC2B2AE3Du;
    h ^= h >> 16;
    return h / 4294967296.0;
}

// Smoothstep: 0 at 0, 1 at 1, with zero slope at both ends so neighbouring cells join without
// creases; t = 0.25 gives 0.15625.
double smooth(double t) { return t * t * (3.0 - 2.0 * t); }

double noise(double x, double y, quint32 seed)
{
    // floor rather than truncation, so negative coordinates land in the right cell as well.
    const double fx = std::floor(x), fy = std::floor(y);
    const int ix = int(fx), iy = int(fy);
    const double tx = smooth(x - fx), ty = smooth(y - fy);
    const double a = lattice(ix, iy, seed), b = lattice(ix + 1, iy, seed);
    const double c = lattice(ix, iy + 1, seed), d = lattice(ix + 1, iy + 1, seed);
    // Bilinear blend of the four corner values with smoothed weights, lerp(lerp(a, b, tx), lerp(c,
    // d, tx), ty); at whole-number x and y it returns exactly lattice(ix, iy).
    return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

// Fractal sum: each octave samples at 2.03 times the previous frequency with half the amplitude;
// the non-integer factor keeps successive lattices from lining up.
double fbm(double x, double y, quint32 seed, int octaves)
{
    double sum = 0, amp = 0.5, norm = 0;
    for (int i = 0; i < octaves; ++i) {
        // A different seed per octave so an octave is not a rescaled copy of the one before.
        sum += amp * noise(x, y, seed + quint32(i) * 1013u);
        norm += amp;
        x *= 2.03;
        y *= 2.03;
        amp *= 0.5;
    }
    // Dividing by the summed amplitudes (0.875 for three octaves) keeps the result in [0, 1)
    // whatever the octave count.
    return sum / norm;
}

// Rounds before clamping: -3.2 becomes 0, 254.6 becomes 255.
int clamp255(double v) { return std::clamp(int(std::lround(v)), 0, 255); }

// An image of `size` in the 1x picture's pixels, holding dpr x dpr device pixels for each; a
// QPainter on it draws in the 1x coordinates.
QImage canvas(QSize size, qreal dpr, QImage::Format format)
{
    // At dpr 2 a 210 x 320 picture becomes a 420 x 640 image; the ratio set next makes painters
    // and drawImage treat it as 210 x 320.
    QImage img(size * dpr, format);
    img.setDevicePixelRatio(dpr);
    return img;
}

// Lays a texture made in device pixels 1:1 onto the device, its corner at `at` (1x coordinates).
QBrush textureBrush(const QImage &texture, QPointF at, qreal dpr)
{
    QBrush brush(texture);
    // A QTransform product applies its left factor first: the texture is shrunk by dpr, then moved
    // to `at`, so texture pixel (px, py) falls on at + (px, py) / dpr, exactly one device pixel.
    brush.setTransform(QTransform::fromScale(1 / dpr, 1 / dpr) * QTransform::fromTranslate(at.x(), at.y()));
    return brush;
}

struct Stop {
    double t;
    QColor c;
};
using Ramp = std::vector<Stop>;

// Expects at least one stop, ordered by rising t; below the first stop or above the last it
// returns that end's colour. With fireRamp, t = 0.4 sits halfway between the 0.30 and 0.50 stops,
// giving (200, 15, 13).
QRgb rampAt(const Ramp &ramp, double t)
{
    if (t <= ramp.front().t)
        return ramp.front().c.rgb();
    for (size_t i = 1; i < ramp.size(); ++i) {
        if (t <= ramp[i].t) {
            const QColor &a = ramp[i - 1].c, &b = ramp[i].c;
            const double k = (t - ramp[i - 1].t) / (ramp[i].t - ramp[i - 1].t);
            return qRgb(clamp255(a.red() + (b.red() - a.red()) * k),
                        clamp255(a.green() + (b.green() - a.green()) * k),
                        clamp255(a.blue() + (b.blue() - a.blue()) * k));
        }
    }
    return ramp.back().c.rgb();
}

// The classic parametric heart, stretched to fill r.
QPainterPath heartPath(const QRectF &r)
{
    // 720 samples around the curve give a smooth outline even at the 2x size.
    QPolygonF pts;
    const int steps = 720;
    for (int i = 0; i < steps; ++i) {
        const double t = 2.0 * M_PI * i / steps;
        const double s = std::sin(t);
        // y is negated so the two lobes sit on top in Qt's downward y axis.
        pts << QPointF(16.0 * s * s * s,
                       -(13.0 * std::cos(t) - 5.0 * std::cos(2 * t) - 2.0 * std::cos(3 * t)
                         - std::cos(4 * t)));
    }
    // Mapping the samples' bounding box onto r makes the heart touch all four sides of r.
    const QRectF b = pts.boundingRect();
    for (QPointF &p : pts)
        p = QPointF(r.left() + (p.x() - b.left()) * r.width() / b.width(),
                    r.top() + (p.y() - b.top()) * r.height() / b.height());
    QPainterPath path;
    path.addPolygon(pts);
    path.closeSubpath();
    return path;
}

// Three box passes approximate a Gaussian; works on premultiplied pixels channel by channel.
QImage blurred(const QImage &src, int radius)
{
    // Averaging premultiplied channels keeps transparent pixels from bleeding their colour into
    // the halo.
    QImage img = src.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int w = img.width(), h = img.height();
    std::vector<int> acc(4);
    for (int pass = 0; pass < 3; ++pass) {
        // horizontal starts at 0, so each pass blurs down the columns first, then along the rows.
        for (int horizontal = 0; horizontal < 2; ++horizontal) {
            QImage out(img.size(), img.format());
            out.setDevicePixelRatio(img.devicePixelRatio());
            // For a column pass each line is a column x and the run is the image height; for a row
            // pass the reverse.
            const int lines = horizontal ? h : w, len = horizontal ? w : h;
            for (int line = 0; line < lines; ++line) {
                auto px = [&](const QImage &im, int i) -> QRgb {
                    // Reads beyond the ends repeat the edge pixel, so the border is not averaged
                    // against black.
                    i = std::clamp(i, 0, len - 1);
                    return horizontal ? im.pixel(i, line) : im.pixel(line, i);
                };
                for (int i = 0; i < len; ++i) {
                    int a = 0, r = 0, g = 0, b = 0;
                    for (int k = -radius; k <= radius; ++k) {
                        const QRgb c = px(img, i + k);
                        a += qAlpha(c);
                        r += qRed(c);
                        g += qGreen(c);
                        b += qBlue(c);
                    }
                    // Integer division truncates, so each of the six passes can lower a channel by
                    // up to one.
                    const int n = 2 * radius + 1;
                    const QRgb c = qRgba(r / n, g / n, b / n, a / n);
                    if (horizontal)
                        out.setPixel(i, line, c);
                    else
                        out.setPixel(line, i, c);
                }
            }
            // The next pass reads this pass's result; the ratio copied above keeps the result
            // placed at 1x size.
            img = out;
        }
    }
    return img;
}

// Draws a soft coloured halo of the given shape; `radius` in 1x pixels.
void paintGlow(QPainter &p, const QPainterPath &shape, const QColor &colour, int radius,
               QPointF offset = {})
{
    const qreal dpr = p.device()->devicePixelRatio();
    // Three box passes of radius r spread a pixel up to 3r, so the margin keeps the halo from
    // being cut off at the mask's edge.
    const QRect area = shape.boundingRect().toAlignedRect().adjusted(-3 * radius, -3 * radius,
                                                                     3 * radius, 3 * radius);
    QImage mask = canvas(area.size(), dpr, QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    {
        QPainter m(&mask);
        m.setRenderHint(QPainter::Antialiasing);
        // The offset moves the shape inside the mask, which turns the halo into a shadow shifted
        // from the shape.
        m.translate(-area.topLeft() + offset);
        m.fillPath(shape, colour);
    }
    // The radius is scaled to device pixels so the halo looks equally wide at 1x and 2x.
    p.drawImage(area.topLeft(), blurred(mask, qRound(radius * dpr)));
}

// Deep blue, brighter toward `light`, mottled, with a fine grain of light flecks and dark
// specks in every device pixel. `size` and `light` are in 1x pixels; the image is in device
// pixels.
QImage blueSpeckle(QSize size, quint32 seed, QPointF light, qreal dpr)
{
    // No device pixel ratio is set on the result; intro() sets one, cardBack() places it through
    // textureBrush.
    QImage img(size * dpr, QImage::Format_RGB32);
    Rng rng(seed);
    const double diag = std::hypot(size.width(), size.height());
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
            // Light falloff and mottle use 1x coordinates so both scales share them; the grain
            // below is drawn per device pixel, so the 2x grain is finer rather than enlarged.
            const double lx = x / dpr, ly = y / dpr;
            const double d = std::hypot(lx - light.x(), ly - light.y()) / diag;
            const double mottle = fbm(lx / 22.0, ly / 22.0, seed, 3) - 0.5;
            // At the light point with mottle 0, k is 1 and the base colour is (18, 58, 190); at a
            // distance of half the diagonal it falls to 0.55.
            const double k = 1.0 - 0.9 * d + 0.45 * mottle;
            double r = 18 * k, g = 58 * k, b = 190 * k;
            // Each branch draws exactly one more value after j, so every pixel takes two values
            // from the generator.
            const double j = rng.unit();
            // About 7 % of pixels become light flecks, the next 8 % dark specks, the rest get a
            // small blue-weighted jitter.
            if (j < 0.07) {
                const double m = rng.range(0.25, 0.6);
                r += (140 - r) * m;
                g += (185 - g) * m;
                b += (255 - b) * m;
            } else if (j < 0.15) {
                const double m = rng.range(0.45, 0.75);
                r *= m;
                g *= m;
                b *= m;
            } else {
                const double n = rng.range(-14, 14);
                r += n * 0.3;
                g += n * 0.6;
                b += n;
            }
            img.setPixel(x, y, qRgb(clamp255(r), clamp255(g), clamp255(b)));
        }
    }
    return img;
}

// The last stop lies above 1 because heat can pass 1 where licks and the low rows add up.
const Ramp fireRamp = {
    {0.00, QColor(95, 0, 8)},    {0.30, QColor(175, 8, 12)},  {0.50, QColor(225, 22, 14)},
    {0.66, QColor(245, 70, 12)}, {0.80, QColor(255, 135, 20)}, {0.92, QColor(255, 200, 50)},
    {1.05, QColor(255, 240, 150)},
};

// Tongues of flame licking upward: noise stretched tall and warped sideways, hotter low down,
// with thin bright licks from ridged noise. Resolution-free: it depends on the fraction across.
QImage flameTexture(QSize size, quint32 seed)
{
    QImage img(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            // Sampling by fraction means a larger device size only samples the same pattern more
            // finely.
            const double u = double(x) / size.width(), v = double(y) / size.height();
            const double warp = fbm(u * 2.5, v * 2.0 + 5.0, seed + 77u, 3) - 0.5;
            const double n = fbm(u * 5.0 + warp * 2.0, v * 1.6, seed, 5);
            const double wisp = fbm(u * 7.0 + warp * 3.0, v * 1.2 + warp, seed + 9u, 4);
            // Ridged noise peaks where wisp is 0.5 (licks 1) and falls fast: wisp 0.25 gives
            // 0.5^4, about 0.06, so the licks stay thin.
            const double licks = std::pow(1.0 - std::abs(2.0 * wisp - 1.0), 4.0);
            // v grows downward, so the flame gets hotter toward the bottom of the heart.
            const double heat = 0.3 + (n - 0.5) * 1.5 + v * 0.4 + licks * 0.35 * (0.4 + v);
            img.setPixel(x, y, rampAt(fireRamp, heat));
        }
    }
    return img;
}

// Rounds the heart off with a darker rim, a gloss on its left lobe and a dark outline.
void shadeHeart(QPainter &p, const QPainterPath &heart, const QRectF &r, const QColor &rim,
                const QColor &outline, double outlineWidth)
{
    p.save();
    // With the heart as the clip only the inner half of each stroke shows, so the rim stays
    // inside.
    p.setClipPath(heart);
    QColor soft = rim;
    soft.setAlpha(16);
    // Twelve strokes of rising width, each at alpha 16, overlap most at the edge: up to twelve
    // layers there, fading inward over about 11 % of the width.
    for (int i = 1; i <= 12; ++i)
        p.strokePath(heart, QPen(soft, r.width() * 0.018 * i, Qt::SolidLine, Qt::RoundCap,
                                 Qt::RoundJoin));
    // The gloss sits over the left lobe, at 30 % across and 24 % down, with a radius of 16 % of
    // the width.
    QRadialGradient gloss(r.left() + r.width() * 0.3, r.top() + r.height() * 0.24,
                          r.width() * 0.16);
    gloss.setColorAt(0.0, QColor(255, 240, 220, 170));
    gloss.setColorAt(0.5, QColor(255, 230, 200, 60));
    gloss.setColorAt(1.0, QColor(255, 230, 200, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(gloss);
    p.drawEllipse(QPointF(r.left() + r.width() * 0.3, r.top() + r.height() * 0.24),
                  r.width() * 0.16, r.width() * 0.16);
    // Restored before the outline so it is not clipped and straddles the edge at its full width.
    p.restore();
    p.strokePath(heart, QPen(outline, outlineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
}

// The texture is in device pixels, covering r.
void paintTexturedHeart(QPainter &p, const QRectF &r, const QImage &texture, const QColor &rim,
                        const QColor &outline, double outlineWidth)
{
    const QPainterPath heart = heartPath(r);
    p.setPen(Qt::NoPen);
    // The texture's corner is put at r's corner, so a texture of deviceSize(p, r) covers r
    // exactly.
    p.fillPath(heart, textureBrush(texture, r.topLeft(), p.device()->devicePixelRatio()));
    shadeHeart(p, heart, r, rim, outline, outlineWidth);
}

const Ramp goldRamp = {
    {0.00, QColor(110, 70, 10)},  {0.30, QColor(170, 120, 25)}, {0.55, QColor(215, 170, 55)},
    {0.75, QColor(245, 210, 100)}, {0.90, QColor(255, 240, 170)}, {1.00, QColor(255, 252, 225)},
};

// The size in device pixels of a texture covering r.
QSize deviceSize(const QPainter &p, const QRectF &r)
{
    // Rounded to whole pixels: a 124 x 134 rectangle at dpr 2 gives 248 x 268.
    return (r.size() * p.device()->devicePixelRatio()).toSize();
}

void paintFlameHeart(QPainter &p, const QRectF &r, quint32 seed)
{
    paintTexturedHeart(p, r, flameTexture(deviceSize(p, r), seed),
                       QColor(70, 0, 0), QColor(55, 0, 5), 2.5);
}

// Polished gold: broad diagonal reflections with a faint hammered grain.
void paintGoldHeart(QPainter &p, const QRectF &r, quint32 seed)
{
    QImage tex(deviceSize(p, r), QImage::Format_RGB32);
    for (int y = 0; y < tex.height(); ++y) {
        for (int x = 0; x < tex.width(); ++x) {
            const double u = double(x) / tex.width(), v = double(y) / tex.height();
            const double wobble = fbm(u * 2.0, v * 2.0, seed + 5u, 3) - 0.5;
            // Bright and dark bands run diagonally from top left to bottom right, bent by the
            // low-frequency wobble.
            const double band = std::sin((u * 0.9 + v * 1.1) * 4.2 + 0.5 + wobble * 2.0);
            const double grain = fbm(u * 16.0, v * 16.0, seed, 2) - 0.5;
            // The centre value 0.6 sits between the 0.55 and 0.75 stops; the bands swing it by 0.3
            // and the rows darken it by up to 0.12 toward the bottom.
            tex.setPixel(x, y, rampAt(goldRamp, 0.6 + band * 0.3 - v * 0.12 + grain * 0.08));
        }
    }
    paintTexturedHeart(p, r, tex, QColor(90, 55, 0), QColor(70, 40, 0), 2.5);
}

QImage cardBack(qreal dpr, quint32 seed, const std::function<void(QPainter &, const QRectF &)> &emblem)
{
    const QSize size(210, 320);
    QImage img = canvas(size, dpr, QImage::Format_RGB32);
    // The black fill stays visible only in the 3-pixel margin and the rounded corners outside the
    // card.
    img.fill(Qt::black);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF card(3, 3, 203, 314);
    QPainterPath shape;
    shape.addRoundedRect(card, 13, 13);
    // The speckle covers the whole image from its origin, lit from the card's centre.
    p.fillPath(shape, textureBrush(blueSpeckle(size, seed, card.center(), dpr), {}, dpr));
    p.setPen(QPen(QColor(130, 170, 245, 200), 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(card.adjusted(8, 8, -8, -8), 8, 8);
    p.setPen(QPen(QColor(130, 170, 245, 110), 1.0));
    p.drawRoundedRect(card.adjusted(12, 12, -12, -12), 5, 5);
    // The emblem rectangle is 124 x 134, centred on the card.
    emblem(p, QRectF(card.center().x() - 62, card.center().y() - 67, 124, 134));
    p.end();
    // The alpha byte is dropped; the rounded corners are already black.
    return img.convertToFormat(QImage::Format_RGB888);
}

QImage cardPile(qreal dpr)
{
    return cardBack(dpr, 101u, [](QPainter &p, const QRectF &r) {
        // A dark halo moved 2 right and 3 down acts as a drop shadow behind the heart.
        paintGlow(p, heartPath(r), QColor(0, 0, 0, 150), 4, QPointF(2, 3));
        paintFlameHeart(p, r, 37u);
    });
}

QImage sugPile(qreal dpr)
{
    return cardBack(dpr, 303u, [](QPainter &p, const QRectF &r) {
        paintGlow(p, heartPath(r), QColor(0, 0, 0, 150), 4, QPointF(2, 3));
        paintGoldHeart(p, r, 404u);
    });
}

// A four-pointed twinkle.
void paintSparkle(QPainter &p, QPointF c, double size, const QColor &colour)
{
    QPainterPath star;
    // Control points 0.18 of the size from the centre pull each side inward, giving four thin
    // points.
    const double w = size * 0.18;
    star.moveTo(c.x(), c.y() - size);
    star.quadTo(c.x() + w, c.y() - w, c.x() + size, c.y());
    star.quadTo(c.x() + w, c.y() + w, c.x(), c.y() + size);
    star.quadTo(c.x() - w, c.y() + w, c.x() - size, c.y());
    star.quadTo(c.x() - w, c.y() - w, c.x(), c.y() - size);
    paintGlow(p, star, QColor(colour.red(), colour.green(), colour.blue(), 120), 2);
    p.fillPath(star, colour);
}

QFont titleFont()
{
    // Loaded from the file when present so the lettering never depends on font matching.
    const char *files[] = {
        "/usr/share/fonts/truetype/liberation2/LiberationSerif-BoldItalic.ttf",
        "/usr/share/fonts/truetype/dejavu/DejaVuSerif-BoldItalic.ttf",
    };
    for (const char *file : files) {
        // addApplicationFont returns -1 when the file cannot be loaded, and the next file is
        // tried.
        const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(file));
        if (id >= 0) {
            QFont f(QFontDatabase::applicationFontFamilies(id).value(0));
            f.setBold(true);
            f.setItalic(true);
            return f;
        }
    }
    // Only reached when neither file loads; the family is then left to the system's font matching.
    QFont f(QStringLiteral("serif"));
    f.setBold(true);
    f.setItalic(true);
    return f;
}

QImage intro(qreal dpr)
{
    QImage img = blueSpeckle(QSize(500, 400), 505u, QPointF(250, 250), dpr);
    // blueSpeckle returns an image without a ratio; setting it lets the painter below draw in 1x
    // coordinates.
    img.setDevicePixelRatio(dpr);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);

    Rng rng(606u);
    for (int i = 0; i < 40; ++i) {
        const QPointF c(rng.range(12, 488), rng.range(130, 390));
        // Candidates inside the oval around the heart are skipped, so fewer than 40 sparkles are
        // drawn; a skipped candidate takes no size from the generator, which shifts the values
        // that follow.
        if (std::hypot(c.x() - 250, (c.y() - 262) * 1.1) < 140)
            continue;
        paintSparkle(p, c, rng.range(3, 7), QColor(220, 235, 255));
    }

    // Title: gold letters with a dark outline and a soft shadow.
    QFont font = titleFont();
    font.setPixelSize(100);
    QPainterPath text;
    text.addText(0, 0, font, QStringLiteral("Velmora"));
    const QRectF box(22, 12, 456, 112);
    const QRectF tb = text.boundingRect();
    // Uniform fit: text 400 wide and 120 tall gives min(1.14, 0.93) = 0.93, limited by the height.
    const double scale = std::min(box.width() / tb.width(), box.height() / tb.height());
    QTransform fit;
    fit.translate(box.center().x(), box.center().y());
    fit.scale(scale, scale);
    // Points go through these steps in reverse: the text's centre moves to the origin, is scaled,
    // then moves to the box's centre.
    fit.translate(-tb.center().x(), -tb.center().y());
    const QPainterPath title = fit.map(text);
    const QRectF titleBox = title.boundingRect();

    // Layers from back to front: shifted shadow, a 9-wide dark stroke whose outer half shows as
    // the outline, the gold fill over its inner half, then a faint white edge.
    paintGlow(p, title, QColor(0, 0, 20, 200), 5, QPointF(4, 6));
    p.strokePath(title, QPen(QColor(25, 12, 40), 9, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QLinearGradient gold(0, titleBox.top(), 0, titleBox.bottom());
    gold.setColorAt(0.00, QColor(255, 252, 235));
    gold.setColorAt(0.40, QColor(255, 228, 130));
    gold.setColorAt(0.52, QColor(215, 150, 35));
    gold.setColorAt(0.70, QColor(245, 195, 80));
    gold.setColorAt(1.00, QColor(255, 235, 160));
    p.fillPath(title, gold);
    p.strokePath(title, QPen(QColor(255, 255, 255, 90), 1.0));

    const QRectF heart(250 - 112, 150, 224, 208);
    // The halo comes from a heart 6 pixels larger on each side, so the glow shows beyond the flame
    // heart's outline.
    paintGlow(p, heartPath(heart.adjusted(-6, -6, 6, 6)), QColor(255, 110, 20, 200), 12);
    paintFlameHeart(p, heart, 707u);
    p.end();
    return img.convertToFormat(QImage::Format_RGB888);
}

// Light-grey card on black; kept in a 256-colour palette whose greys cover the smoothed corners.
QImage cardFace(qreal dpr)
{
    QImage art = canvas(QSize(257, 367), dpr, QImage::Format_RGB32);
    art.fill(Qt::black);
    {
        QPainter p(&art);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath card;
        card.addRoundedRect(QRectF(22, 23, 208, 315), 12, 12);
        // Antialiasing leaves greys between 0 and 192 along the rounded corners.
        p.fillPath(card, QColor(192, 192, 192));
    }
    QList<QRgb> palette;
    // Index g holds grey g for g from 0 to 192, so a grey level can be stored as its own index.
    for (int g = 0; g <= 192; ++g)
        palette << qRgb(g, g, g);
    // Fill the table up with a coarse colour cube, as a 256-colour picture's palette would.
    for (int r = 0; r < 4 && palette.size() < 256; ++r)
        for (int g = 0; g < 4 && palette.size() < 256; ++g)
            for (int b = 0; b < 4 && palette.size() < 256; ++b)
                if (!(r == g && g == b))
                    palette << qRgb(r * 85, g * 85, b * 85);
    QImage img(art.size(), QImage::Format_Indexed8);
    img.setColorTable(palette);
    for (int y = 0; y < art.height(); ++y)
        for (int x = 0; x < art.width(); ++x)
            img.setPixel(x, y, std::min(qGray(art.pixel(x, y)), 192));
    return img;
}

// A white feather pointing along +x from the origin, its tip rounded.
QPainterPath featherPath(double length, double width)
{
    QPainterPath f;
    // From the root, along the upper edge to the tip at (length, -0.1 width), round the tip, and
    // back along the lower edge.
    f.moveTo(0, -width * 0.3);
    f.cubicTo(length * 0.45, -width * 0.6, length * 0.9, -width * 0.55, length, -width * 0.1);
    f.quadTo(length * 1.02, width * 0.25, length * 0.85, width * 0.45);
    f.cubicTo(length * 0.5, width * 0.6, length * 0.2, width * 0.45, 0, width * 0.3);
    f.closeSubpath();
    return f;
}

QImage wingedHeart(qreal dpr, bool raised)
{
    QImage img = canvas(QSize(217, 194), dpr, QImage::Format_RGB32);
    img.fill(Qt::black);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);

    const QRectF heart(108.5 - 50, 82, 100, 92);
    // One wing, drawn pointing right from its root: long flight feathers fanned from the
    // leading edge down, a shorter row of coverts over their roots.
    auto wing = [&](bool right) {
        p.save();
        // The wing's root sits 30 to the side of the heart's centre and 16 below its top.
        p.translate(heart.center().x() + (right ? 30 : -30), heart.top() + 16);
        if (!right)
            p.scale(-1, 1);
        if (raised) {
            // A negative angle turns the wing's tip upward on screen; the lowered wing turns down
            // by 38 degrees and is drawn at 92 %.
            p.rotate(-52);
        } else {
            p.rotate(38);
            p.scale(0.92, 0.92);
        }
        p.setPen(QPen(QColor(140, 150, 185), 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(QColor(250, 250, 255));
        for (int row = 0; row < 2; ++row) {
            const int count = row == 0 ? 7 : 5;
            // Feathers fan from -22 to +40 degrees; drawn from the last to the first so the
            // uppermost, leading feather lies on top.
            for (int i = count - 1; i >= 0; --i) {
                const double k = double(i) / (count - 1);
                p.save();
                p.rotate(-22 + 62 * k);
                if (row == 0)
                    p.drawPath(featherPath(82 - 38 * k, 22));
                else
                    p.drawPath(featherPath(44 - 16 * k, 20));
                p.restore();
            }
        }
        p.restore();
    };
    // Both wings are drawn before the heart so the heart hides their roots.
    wing(false);
    wing(true);

    const QPainterPath shape = heartPath(heart);
    QRadialGradient red(heart.left() + heart.width() * 0.35, heart.top() + heart.height() * 0.3,
                        heart.width() * 0.75);
    red.setColorAt(0.0, QColor(255, 70, 60));
    red.setColorAt(0.45, QColor(235, 12, 20));
    red.setColorAt(1.0, QColor(150, 0, 10));
    p.fillPath(shape, red);
    shadeHeart(p, shape, heart, QColor(90, 0, 0), QColor(70, 0, 0), 3.0);
    p.end();
    return img.convertToFormat(QImage::Format_RGB888);
}

// 32 x 32 red heart quantised to a 16-colour palette with one transparent entry.
QImage heartIcon(qreal dpr)
{
    QImage art = canvas(QSize(32, 32), dpr, QImage::Format_ARGB32);
    art.fill(Qt::transparent);
    {
        QPainter p(&art);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r(1.5, 3, 29, 26.5);
        const QPainterPath heart = heartPath(r);
        p.fillPath(heart, QColor(255, 0, 0));
        p.save();
        p.setClipPath(heart);
        // Clipped to the heart, only the inner 1.5 pixels of this stroke show, as a darker rim.
        p.strokePath(heart, QPen(QColor(200, 0, 0), 3.0));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 150, 150));
        p.drawEllipse(QPointF(9, 9.5), 3.2, 2.4);
        p.setBrush(QColor(255, 255, 255));
        p.drawEllipse(QPointF(8.6, 9.2), 1.3, 1.0);
        p.restore();
        // Drawn after restore(), so the thin outline is not clipped.
        p.strokePath(heart, QPen(QColor(110, 0, 0), 1.2));
    }
    const QList<QRgb> palette = {
        qRgba(0, 0, 0, 0),     qRgb(255, 0, 0),     qRgb(230, 0, 0),     qRgb(200, 0, 0),
        qRgb(160, 0, 0),       qRgb(128, 0, 0),     qRgb(100, 0, 0),     qRgb(255, 80, 80),
        qRgb(255, 150, 150),   qRgb(255, 205, 205), qRgb(255, 255, 255),
    };
    QImage img(art.size(), QImage::Format_Indexed8);
    img.setColorTable(palette);
    for (int y = 0; y < art.height(); ++y) {
        for (int x = 0; x < art.width(); ++x) {
            const QRgb c = art.pixel(x, y);
            int best = 0;
            // Pixels under half opacity go to index 0, the transparent entry; the rest take the
            // nearest opaque entry by squared RGB distance.
            if (qAlpha(c) >= 128) {
                long bestDist = -1;
                for (int i = 1; i < palette.size(); ++i) {
                    const long dr = qRed(c) - qRed(palette[i]), dg = qGreen(c) - qGreen(palette[i]),
                               db = qBlue(c) - qBlue(palette[i]);
                    const long dist = dr * dr + dg * dg + db * db;
                    // Strict < keeps the lowest index when two entries are equally near.
                    if (bestDist < 0 || dist < bestDist) {
                        bestDist = dist;
                        best = i;
                    }
                }
            }
            img.setPixel(x, y, best);
        }
    }
    return img;
}

} // namespace

int main(int argc, char **argv)
{
    // Must be set before QGuiApplication is built, since the platform plugin is chosen then.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: paint_assets <assets-folder>\n");
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    const struct {
        const char *name;
        std::function<QImage(qreal)> paint;
    } pictures[] = {
        {"intro", intro},
        {"cardpile", cardPile},
        {"sugpile", sugPile},
        {"cardface", cardFace},
        {"heart_up", [](qreal dpr) { return wingedHeart(dpr, true); }},
        {"heart_down", [](qreal dpr) { return wingedHeart(dpr, false); }},
        {"heart_icon", heartIcon},
    };
    for (const auto &picture : pictures) {
        for (const auto &[dpr, suffix] : {std::pair{1.0, ""}, std::pair{2.0, "@2x"}}) {
            const QString path = dir.filePath(QStringLiteral("%1%2.png").arg(QLatin1String(picture.name), QLatin1String(suffix)));
            // Stops at the first file that cannot be saved; files written before it stay.
            if (!picture.paint(dpr).save(path, "PNG")) {
                std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
                return 1;
            }
            std::printf("%s\n", qPrintable(path));
        }
    }
    return 0;
}
