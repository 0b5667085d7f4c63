#pragma once

// Posted without object after the member's coupons changed (a take, a purchase, a refund); the coupon
// lists and details reload from their first page.
inline constexpr const char* kUserCouponsDidChangeNotificationName = "userCouponsDidChangeNotificationName";
