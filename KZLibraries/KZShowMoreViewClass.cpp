#include "KZLibraries/KZShowMoreViewClass.h"

#include <map>
#include <mutex>

#include "KZLibraries/KZPullUpShowMoreView.h"

namespace {

struct Registry {
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<const KZShowMoreViewClass>, std::less<>> classes;
};

Registry& registry() {
    static Registry* shared = [] {
        auto* made = new Registry;
        auto builtIn = std::make_shared<KZShowMoreViewClass>(
            "KZPullUpShowMoreView", [] { return std::shared_ptr<UIView>(std::make_shared<KZPullUpShowMoreView>()); },
            KZPullUpShowMoreView::dragDistance());
        made->classes.emplace(builtIn->name(), builtIn);
        return made;
    }();
    return *shared;
}

}  // namespace

void KZShowMoreViewClass::registerClass(std::shared_ptr<const KZShowMoreViewClass> showMoreClass) {
    if (!showMoreClass) return;
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    r.classes[showMoreClass->name()] = std::move(showMoreClass);
}

std::shared_ptr<const KZShowMoreViewClass> KZShowMoreViewClass::classNamed(const std::string& name) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    const auto it = r.classes.find(name);
    return it == r.classes.end() ? nullptr : it->second;
}
