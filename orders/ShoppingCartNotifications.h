#pragma once

// Posted whenever the user's cart changed on the server (an add, an update or a removal that the
// server accepted); the cart screens reload on it. Its object, when there is one, is the reply.
inline constexpr const char* userShoppingCartDidChangeNotificationName = "userShoppingCartDidChangeNotificationName";
