/*
 * Builds the service table on first use and never destroys it.
 */
#include "platform/services/services.h"

namespace engine {

std::map<std::type_index, std::shared_ptr<void>>& Services::table() {
    static auto* t = new std::map<std::type_index, std::shared_ptr<void>>;
    return *t;
}

}  // namespace engine
