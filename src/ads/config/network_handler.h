#pragma once
// The document request: one GET of the account or global document address, whose result goes
// to a delegate behaviour that also runs the request's routine (so it must stay alive until the
// result arrives). A transport error, or a body containing "site-info", is a failure.

#include <string>
#include <vector>

#include "platform/core/game_object.h"
#include "platform/core/hooks.h"

namespace ads {

// The receiver of a document request (the splash loader derives from it).
class VEKNetworkHandlerDelegate : public engine::Behaviour {
  public:
    virtual void NetworkCallFailure(const std::string& errorMsg) = 0;
    virtual void NetworkCallSuccess(const std::string& data) = 0;
};

class NetworkHandler {
  public:
    explicit NetworkHandler(VEKNetworkHandlerDelegate* delegate);
    ~NetworkHandler();
    NetworkHandler(const NetworkHandler&) = delete;
    NetworkHandler& operator=(const NetworkHandler&) = delete;

    std::string url;
    // Receives the result and runs the request's routine; cleared once the result is delivered.
    VEKNetworkHandlerDelegate* networkDelegate = nullptr;

    // url := QuorvantAds.UR for a Global document, AUR for AGlobal; unchanged for Local.
    void seturl();
    // The "Package" setter: the value is not kept; it starts the request when connected.
    void Package(const std::string& value);
    // Issues the request.
    void SendRequest();

  private:
    // One per request sent: clears networkDelegate when the result is delivered, if this
    // handler is still there by then.
    std::vector<engine::Subscription> delivered_;
};

}  // namespace ads
