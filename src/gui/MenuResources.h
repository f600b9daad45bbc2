#pragma once

#include <memory>

class QMenu;
class QWidget;

namespace velkarn {

// The popup of a menu resource, built afresh: each item's object name is its
// command's identifier name and its data the command number. nullptr for a
// menu the program does not have.
std::unique_ptr<QMenu> LoadPopupMenu(int menuId, QWidget* parent);

}  // namespace velkarn
