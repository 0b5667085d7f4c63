#include "KZLibraries/KZRefreshViewClass.h"

#include <map>
#include <mutex>

#include "KZLibraries/KZPullDownRefreshView.h"

namespace {

struct Registry {
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<const KZRefreshViewClass>, std::less<>> classes;
};

Registry& registry() {
    static Registry* shared = [] {
        auto* made = new Registry;
        auto builtIn = std::make_shared<KZRefreshViewClass>(
            "KZPullDownRefreshView", [] { return std::shared_ptr<UIView>(std::make_shared<KZPullDownRefreshView>()); },
            KZPullDownRefreshView::dragDistance(), KZPullDownRefreshView::contentHeight());
        made->classes.emplace(builtIn->name(), builtIn);
        return made;
    }();
    return *shared;
}

}  // namespace

void KZRefreshViewClass::registerClass(std::shared_ptr<const KZRefreshViewClass> refreshClass) {
    if (!refreshClass) return;
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    r.classes[refreshClass->name()] = std::move(refreshClass);
}

std::shared_ptr<const KZRefreshViewClass> KZRefreshViewClass::classNamed(const std::string& name) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    const auto it = r.classes.find(name);
    return it == r.classes.end() ? nullptr : it->second;
}
