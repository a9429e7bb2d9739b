#include "session/session.h"

#include "script/script_model.h"

namespace varno {

Session::Session(WindowSystem& ui_, Host& host_) : ui(ui_), host(host_) {}

Session::~Session() = default;

UiContext Session::Ui() const {
  UiContext context{ui, mainClient, codePage, std::nullopt};
  if (script) context.title = script->GetPackageName();
  return context;
}

ExitQuestion ExitQuestionOf(Session& session) {
  return ExitQuestion{GetApplicationName(session.script.get()), session.exitConfirmed};
}

}  // namespace varno
