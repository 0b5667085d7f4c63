#pragma once

#include "platform/uikit/UIView.h"

// The view a table cell's content goes in: what a touch on a row's plain content lands on, so that
// code can tell such a touch from one on a control in the row.
class UITableViewCellContentView : public UIView {};
