// SDCOMConnection: the remote connection of the module's datasets.
//
// The session says where it goes (protocol, alias, server, user, password; see
// TConnectionParams in app_server.h). SetConnected(true) opens the server through
// CreateAppServer (the server registered for the protocol); its errors, a refused login among
// them, propagate as EDatabaseError and leave the connection closed. Opening a dataset, a data
// request or AppServer() on a closed connection connects it. The password is kept only in
// memory and never appears in a message. Closing the connection leaves its datasets open (their
// rows are local); their next fetch, apply or data request connects again.
//
// AppServer() is the server's dispatch interface: members called by name with their arguments
// by reference (a member may rewrite any of them), and properties read and written by name.
#pragma once

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "platform/data/app_server.h"
#include "rtl/variant.h"

namespace zn {

class TClientDataSet;

class TAppServerDispatch {
 public:
  explicit TAppServerDispatch(IAppServer& server) : server_(&server) {}

  // Late-bound call; `args` may be rewritten by the member. Unknown members raise
  // EDatabaseError.
  Variant Invoke(const std::string& member, std::vector<Variant>& args) {
    return server_->Invoke(member, args);
  }
  Variant Call(const std::string& member, std::vector<Variant>& args) {
    return server_->Invoke(member, args);
  }
  // For members whose arguments the caller does not read back.
  Variant Call(const std::string& member, std::initializer_list<Variant> args = {}) {
    std::vector<Variant> a(args);
    return server_->Invoke(member, a);
  }
  Variant GetProperty(const std::string& name) { return server_->GetProperty(name); }
  void SetProperty(const std::string& name, const Variant& value) {
    server_->SetProperty(name, value);
  }
  IAppServer& Server() { return *server_; }

 private:
  IAppServer* server_;
};

class SDCOMConnection {
 public:
  SDCOMConnection() = default;
  SDCOMConnection(const SDCOMConnection&) = delete;
  SDCOMConnection& operator=(const SDCOMConnection&) = delete;
  // Disconnects and clears the RemoteServer of every dataset still using it.
  ~SDCOMConnection();

  const TConnectionParams& ConnectionParams() const { return params_; }
  // Changing the target of an open connection closes it first.
  void SetConnectionParams(const TConnectionParams& params);
  void SetProtocol(std::string v);
  void SetAlias(std::string v);
  void SetServer(std::string v);
  void SetUser(std::string v);
  void SetPassword(std::string v);

  // The server's identity as the form declares it (informative only).
  const std::string& ServerGUID() const { return server_guid_; }
  void SetServerGUID(std::string v) { server_guid_ = std::move(v); }
  const std::string& ServerName() const { return server_name_; }
  void SetServerName(std::string v) { server_name_ = std::move(v); }

  bool Connected() const { return server_ != nullptr; }
  void SetConnected(bool on);
  void Open() { SetConnected(true); }
  void Close() { SetConnected(false); }

  // Connects when closed.
  TAppServerDispatch& AppServer();
  // The interface itself, for the datasets; connects when closed.
  IAppServer& Server();

  // For tests and for hosts that build the server themselves: the connection takes `server`
  // as its open server (the previous one is dropped).
  void Attach(std::unique_ptr<IAppServer> server);

  std::function<void(SDCOMConnection&)> BeforeConnect, AfterConnect;
  std::function<void(SDCOMConnection&)> BeforeDisconnect, AfterDisconnect;

 private:
  friend class TClientDataSet;
  void AddClient(TClientDataSet* ds);
  void RemoveClient(TClientDataSet* ds);

  TConnectionParams params_;
  std::string server_guid_;
  std::string server_name_;
  std::unique_ptr<IAppServer> server_;
  std::unique_ptr<TAppServerDispatch> dispatch_;
  std::vector<TClientDataSet*> clients_;
};

}  // namespace zn
