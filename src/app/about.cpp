/*
 * Builds a fixed-size About dialog of centred labels. It shows three text lines, the first
 * enlarged and bold, then a selectable line giving the log file's path.
 */
#include "app/about.h"

#include "app/log.h"

#include <QDir>
#include <QLabel>
#include <QVBoxLayout>

TaboutFrm::TaboutFrm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TaboutFrm"));
    setWindowTitle(QStringLiteral("关于..."));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(36, 24, 36, 24);
    layout->setSpacing(12);
    const QString lines[] = {QStringLiteral("Velmora 1.0"), QStringLiteral("Velmora 开发组 设计与开发"),
                             QStringLiteral("网站：暂无")};
    const char* names[] = {"lblProduct", "lblCredit", "lblWeb"};
    // The loop bound of 3 matches both arrays, which are paired by index.
    for (int i = 0; i < 3; ++i) {
        auto* l = new QLabel(lines[i], this);
        l->setObjectName(QString::fromLatin1(names[i]));
        l->setAlignment(Qt::AlignCenter);
        if (i == 0) {
            QFont f = l->font();
            // Six points above the label's default size.
            f.setPointSize(f.pointSize() + 6);
            f.setBold(true);
            l->setFont(f);
        }
        layout->addWidget(l);
    }
    // Where to look when something went wrong: the log's file, to be copied.
    auto* log = new QLabel(QStringLiteral("日志文件：%1").arg(QDir::toNativeSeparators(app::log::file())), this);
    log->setObjectName(QStringLiteral("lblLog"));
    log->setAlignment(Qt::AlignCenter);
    log->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(log);
    // Grows the size hint to at least 320×160, so short text keeps that minimum while a long log
    // path widens the box.
    setFixedSize(sizeHint().expandedTo(QSize(320, 160)));
}
