/*
 * Sets a check box's caption from count_ when it is clicked. Through follow(), it also listens to
 * the list's allKeysIn signal, so that a count shown while keys were still coming is taken again
 * once they are all in. waiting_ marks that case. Destroying the list clears waiting_ and list_,
 * so clicks stop asking the list.
 */
#include "ui/countbox.h"

#include "data/dataset.h"
#include "ui/guard.h"

#include <QCheckBox>

namespace ui {

CountBox::CountBox(QCheckBox* box, std::function<int()> count, const QString& clearedCaption, const QString& prefix,
                   const QString& suffix)
    : QObject(box), box_(box), count_(std::move(count)), cleared_(clearedCaption), prefix_(prefix), suffix_(suffix) {
    connect(box_, &QCheckBox::clicked, this, [this](bool checked) {
        guard([&] {
            waiting_ = checked && list_ && !list_->hasAllKeys();
            if (!checked)
                box_->setText(cleared_);
            else
                box_->setText(prefix_ + QString::number(count_()) + suffix_ +
                              (waiting_ ? QStringLiteral("（统计中）") : QString()));
        });
    });
}

void CountBox::follow(const data::DataSet& list) {
    list_ = &list;
    connect(&list, &data::DataSet::allKeysIn, this, [this] {
        if (!waiting_)
            return;
        // Cleared first, so any later allKeysIn leaves the caption alone until the next click.
        waiting_ = false;
        if (box_->isChecked())
            guard([&] { box_->setText(prefix_ + QString::number(count_()) + suffix_); });
    });
    connect(&list, &QObject::destroyed, this, [this] {
        list_ = nullptr;
        waiting_ = false;
    });
}

} // namespace ui
