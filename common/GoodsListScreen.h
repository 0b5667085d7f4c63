#pragma once

#include <cstdint>
#include <string>

// What a search hands the keyword result list (GoodsListViewController_iPhone, found by that name):
// the keyword, the store searched in the quick-delivery mode (empty otherwise) and the shopping mode.
// The list screen adopts it with its own setters.
class GoodsListScreen {
public:
    virtual ~GoodsListScreen() = default;

    virtual void setKeyword(const std::string& keyword) = 0;
    virtual void setStoreCode(const std::string& storeCode) = 0;
    virtual void setGoodsSourceType(int64_t goodsSourceType) = 0;
};
