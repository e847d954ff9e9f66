#pragma once

#include <QDialog>

// The About box: product, credit and web-site lines, and where the log is;
// closed with its close box.
class TaboutFrm : public QDialog {
    Q_OBJECT
public:
    explicit TaboutFrm(QWidget* parent = nullptr);
};
