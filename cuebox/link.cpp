#include "link.h"

#include "settings.h"

namespace {

ControllerLink& currentLink() {
    static ControllerLink link{kTargetHost, kCommandPort, kReplyPort};
    return link;
}

}  // namespace

const ControllerLink& controllerLink() { return currentLink(); }

void setControllerLink(const ControllerLink& link) { currentLink() = link; }
