#pragma once

#include <memory>
#include <type_traits>

#include "service/BaseDao.h"

// The base of one data-access class, which names itself:
//     class SearchHistoryDao final : public BaseDaoOf<SearchHistoryDao> { ... };
// Only that class may derive from it, and it must be final, so that dao() always makes the class it
// is sent to: a subclass that did not name itself would otherwise get its parent's objects.
template <class Dao>
class BaseDaoOf : public BaseDao {
public:
    // A new object of the class, on the delegate's connection; the caller keeps it only as long as it
    // holds the pointer.
    static std::shared_ptr<Dao> dao() {
        static_assert(std::is_final_v<Dao>, "a data-access class is final: a subclass's dao() would make its parent");
        return std::make_shared<Dao>();
    }

private:
    friend Dao;
    BaseDaoOf() = default;
};
