#include "KZLibraries/KZShowMoreViewClass.h"

#include "KZLibraries/KZPullUpShowMoreView.h"
#include "KZLibraries/KZViewClassRegistry.h"

std::shared_ptr<const KZShowMoreViewClass> KZShowMoreViewClass::builtIn() {
    return std::make_shared<KZShowMoreViewClass>(
        "KZPullUpShowMoreView", [] { return std::shared_ptr<UIView>(make<KZPullUpShowMoreView>()); },
        KZPullUpShowMoreView::dragDistance());
}

void KZShowMoreViewClass::registerClass(std::shared_ptr<const KZShowMoreViewClass> showMoreClass) {
    KZViewClassRegistry<KZShowMoreViewClass>::add(std::move(showMoreClass));
}

std::shared_ptr<const KZShowMoreViewClass> KZShowMoreViewClass::classNamed(const std::string& name) {
    return KZViewClassRegistry<KZShowMoreViewClass>::named(name);
}

void KZShowMoreViewClass::resetForTesting() { KZViewClassRegistry<KZShowMoreViewClass>::reset(); }
