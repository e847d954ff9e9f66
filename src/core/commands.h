#pragma once

#include <QString>

#include <vector>

namespace core {

// One rights-gated command of the main menu.
struct Command {
    const char* item;     // objectName of the menu action
    const char* menu;     // objectName of the menu it sits in; empty for the menu bar itself
    const char* menuText; // caption of that menu; empty for the menu bar
    const char* caption;  // the action's caption, also the header of its right in the operator window
    const char* column;   // the right column of table operator
    // Another right column that grants the command as well; empty for none.
    const char* orColumn = "";
    QString text() const { return QString::fromUtf8(caption); }
    QString field() const { return QString::fromLatin1(column); }
    QString orField() const { return QString::fromLatin1(orColumn); }
    QString name() const { return QString::fromLatin1(item); }
};

// The ten commands in menu order.
const std::vector<Command>& commands();

// Further items of the menus, each placed after the ten in the menu it names
// and gated by the right of one of the ten, or of either of two, or by a right
// of its own (盘点).
const std::vector<Command>& moreCommands();

// The commands with a right column of their own, in the order the operator
// window shows them: the ten, then the later ones.
const std::vector<Command>& rights();

} // namespace core
