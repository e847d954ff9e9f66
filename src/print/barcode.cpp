#include "print/barcode.h"

#include <QPainter>

#include <memory>
#include <zint.h>

namespace print {

namespace {

constexpr double kQuietZone = 10; // modules either side, as the symbology asks

struct SymbolDeleter {
    void operator()(zint_symbol* s) const { ZBarcode_Delete(s); }
};

} // namespace

Barcode Barcode::code128(const QString& text) {
    Barcode code;
    if (text.isEmpty())
        return code;
    std::unique_ptr<zint_symbol, SymbolDeleter> symbol(ZBarcode_Create());
    if (!symbol)
        return code;
    symbol->symbology = BARCODE_CODE128;
    symbol->show_hrt = 0; // the number is printed beside it in the slip's own font
    symbol->whitespace_width = 0;
    symbol->border_width = 0;
    symbol->input_mode = UNICODE_MODE;
    const QByteArray utf8 = text.toUtf8();
    // Code 128 holds Latin-1 only; zint would otherwise say so with an error.
    for (const QChar c : text)
        if (c.unicode() > 0x7e || c.unicode() < 0x20)
            return code;
    if (ZBarcode_Encode_and_Buffer_Vector(symbol.get(), reinterpret_cast<const unsigned char*>(utf8.constData()),
                                          static_cast<int>(utf8.size()), 0) >= ZINT_ERROR)
        return code;
    const zint_vector* v = symbol->vector;
    if (!v || symbol->width <= 0 || v->width <= 0)
        return code;
    // The vector's units are the module scaled by zint's own factor: measure it.
    const double unit = v->width / symbol->width;
    for (const zint_vector_rect* r = v->rectangles; r; r = r->next)
        code.bars_.push_back({kQuietZone + r->x / unit, r->width / unit});
    code.modules_ = symbol->width + 2 * kQuietZone;
    return code;
}

void Barcode::draw(QPainter& p, QPointF at, double module, double height) const {
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    for (const Bar& b : bars_)
        p.drawRect(QRectF(at.x() + b.x * module, at.y(), b.width * module, height));
    p.restore();
}

double moduleWidthMm(const Barcode& code, double roomMm) {
    constexpr double dot = 25.4 / 300;
    return code.modules() * 3 * dot <= roomMm ? 3 * dot : 2 * dot;
}

} // namespace print
