#pragma once

#include <cstdint>

#include "platform/foundation/Value.h"

// What a special link hands the category goods screen (CategoriesViewController_iPhone, found by that
// name). The category screen adopts it with its own setters.
class CategoryScreen {
public:
    virtual ~CategoryScreen() = default;

    virtual void setCategoryId(int64_t categoryId) = 0;
    virtual void setIsIndexCate(int64_t isIndexCate) = 0;
    // The rest of the link's record, "type" included, for the screen's own requests.
    virtual void setWebParams(const Value& webParams) = 0;
};
