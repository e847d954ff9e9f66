#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QCheckBox;

namespace data {
class DataSet;
}

namespace ui {

// A check box that counts a list on demand: ticked, its caption becomes
// prefix + count + suffix ("共5台"); cleared, it shows the cleared caption. The
// count is taken at the click and not kept up to date (see follow()).
class CountBox : public QObject {
    Q_OBJECT
public:
    CountBox(QCheckBox* box, std::function<int()> count, const QString& clearedCaption,
             const QString& prefix = QStringLiteral("共"), const QString& suffix = QStringLiteral("台"));

    // The count of a list whose rows still come (a paged list collecting its
    // keys): ticked meanwhile, the caption says the number is not complete
    // yet, and becomes the exact count once every row is in.
    void follow(const data::DataSet& list);

private:
    QCheckBox* box_;
    std::function<int()> count_;
    const data::DataSet* list_ = nullptr;
    bool waiting_ = false;
    QString cleared_, prefix_, suffix_;
};

} // namespace ui
