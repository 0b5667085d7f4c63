#include "KZLibraries/KZRefreshViewClass.h"

#include "KZLibraries/KZPullDownRefreshView.h"
#include "KZLibraries/KZViewClassRegistry.h"

std::shared_ptr<const KZRefreshViewClass> KZRefreshViewClass::builtIn() {
    return std::make_shared<KZRefreshViewClass>(
        "KZPullDownRefreshView", [] { return std::shared_ptr<UIView>(make<KZPullDownRefreshView>()); },
        KZPullDownRefreshView::dragDistance(), KZPullDownRefreshView::contentHeight());
}

void KZRefreshViewClass::registerClass(std::shared_ptr<const KZRefreshViewClass> refreshClass) {
    KZViewClassRegistry<KZRefreshViewClass>::add(std::move(refreshClass));
}

std::shared_ptr<const KZRefreshViewClass> KZRefreshViewClass::classNamed(const std::string& name) {
    return KZViewClassRegistry<KZRefreshViewClass>::named(name);
}

void KZRefreshViewClass::resetForTesting() { KZViewClassRegistry<KZRefreshViewClass>::reset(); }
