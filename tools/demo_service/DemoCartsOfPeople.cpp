/*
 * Names the person a request or a sign-in reply speaks for, and keeps one cart under each such
 * name. The name's prefix decides the rest: whether the person is a guest, and what a new cart
 * begins as. A cart is made when first asked for, which may push out an older one.
 */
#include "tools/demo_service/DemoCartsOfPeople.h"

namespace {

constexpr const char* kMember = "member ";
constexpr const char* kGuest = "guest ";

}  // namespace

std::string DemoCartsOfPeople::personOf(const StandInRequest& request, const StandInParameters& parameters) {
    // A member header that is present decides alone: with "0" there and a "user_id" of 5, the
    // request is still a guest's.
    const std::string member = request.hasHeader("x-http-member") ? request.header("x-http-member") : parameters["user_id"];
    if (!member.empty() && member != "0") return kMember + member;
    return kGuest + request.header("x-http-deviceuid");
}

bool DemoCartsOfPeople::isGuest(const std::string& person) { return person.starts_with(kGuest); }

std::string DemoCartsOfPeople::memberSignedInBy(const nlohmann::ordered_json& reply) {
    if (!reply.is_object() || reply.value("code", nlohmann::ordered_json()) != 200) return {};
    const auto member = reply.value("member", nlohmann::ordered_json());
    const auto id = member.is_object() ? member.value("member_id", nlohmann::ordered_json()) : nlohmann::ordered_json();
    // 42 and "42" both give "member 42", the name personOf makes of a header of 42.
    if (id.is_number_integer()) return kMember + std::to_string(id.get<long long>());
    if (id.is_string() && !id.get<std::string>().empty()) return kMember + id.get<std::string>();
    return {};
}

nlohmann::ordered_json& DemoCartsOfPeople::of(const std::string& person) {
    if (const auto kept = carts_.find(person); kept != carts_.end()) return kept->second;
    // Age counts from the making, not the last use. The erase ends references to that cart, so one
    // held from an earlier call may not outlast a call for a new person.
    if (carts_.size() >= kMostPeople && !madeInTurn_.empty()) {
        carts_.erase(madeInTurn_.front());
        madeInTurn_.pop_front();
    }
    madeInTurn_.push_back(person);
    const bool member = person.starts_with(kMember);
    return carts_[person] = member ? membersFirstCart_ : nlohmann::ordered_json::array();
}
