/*
 * Hands each new data-access object a weak reference to the delegate's connection.
 */
#include "service/BaseDao.h"

#include "app/AppDelegate.h"

BaseDao::BaseDao() {
    if (auto delegate = AppDelegate::sharedAppDelegate()) sqlite3Helper_ = delegate->sqlite3Helper();
}
