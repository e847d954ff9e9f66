#pragma once

#include <QPointF>
#include <QString>

#include <vector>

class QPainter;

namespace print {

// A Code 128 symbol as libzint lays it out: its bars in modules (the narrowest
// bar's width), with a quiet zone of ten modules on either side.
class Barcode {
public:
    struct Bar {
        double x;     // left edge, in modules from the symbol's left edge (quiet zone included)
        double width; // in modules
    };

    // Empty when the text cannot be written in Code 128 (a Chinese character,
    // say) or is empty.
    static Barcode code128(const QString& text);

    bool isEmpty() const { return bars_.empty(); }
    const std::vector<Bar>& bars() const { return bars_; }
    double modules() const { return modules_; }

    // Draws the bars with their top left corner at `at`, each module `module`
    // device units wide and `height` high.
    void draw(QPainter& p, QPointF at, double module, double height) const;

private:
    std::vector<Bar> bars_;
    double modules_ = 0;
};

// How wide a module is printed, in millimetres: three dots of a 300 dpi
// printer, or two when three would make the symbol wider than `room`; every
// bar then lands on whole dots and a scanner reads it from paper.
double moduleWidthMm(const Barcode& code, double roomMm);

} // namespace print
