/*
 * Keeps one server object and the dispatch wrapper around it, and opens them on demand.
 * SetConnected does both transitions and fires their events; AppServer and Server go through it,
 * so a closed connection opens on first use. The setters close the connection before changing
 * params_, because the parameters are read only when a server is created. Datasets register in
 * clients_ so that the destructor can clear their back links.
 */
#include "platform/data/connection.h"

#include <algorithm>

#include "platform/data/client_dataset.h"

namespace zn {

// Runs no disconnect events. dispatch_ goes before server_ because it holds a plain pointer to
// that server.
SDCOMConnection::~SDCOMConnection() {
  for (TClientDataSet* ds : clients_) ds->remote_server_ = nullptr;
  clients_.clear();
  dispatch_.reset();
  server_.reset();
}

void SDCOMConnection::SetConnectionParams(const TConnectionParams& params) {
  SetConnected(false);
  params_ = params;
}

void SDCOMConnection::SetProtocol(std::string v) {
  SetConnected(false);
  params_.Protocol = std::move(v);
}

void SDCOMConnection::SetAlias(std::string v) {
  SetConnected(false);
  params_.Alias = std::move(v);
}

void SDCOMConnection::SetServer(std::string v) {
  SetConnected(false);
  params_.Server = std::move(v);
}

void SDCOMConnection::SetUser(std::string v) {
  SetConnected(false);
  params_.User = std::move(v);
}

void SDCOMConnection::SetPassword(std::string v) {
  SetConnected(false);
  params_.Password = std::move(v);
}

void SDCOMConnection::SetConnected(bool on) {
  if (on == Connected()) return;
  // Attach is reached only with a usable server, so an exception before it leaves the connection
  // closed.
  if (on) {
    if (BeforeConnect) {
      // The handler is called through a copy, so it may replace or clear the event while it runs.
      auto h = BeforeConnect;
      h(*this);
    }
    std::unique_ptr<IAppServer> server = CreateAppServer(params_);
    if (!server) throw EDatabaseError("The application server could not be created");
    Attach(std::move(server));
    if (AfterConnect) {
      auto h = AfterConnect;
      h(*this);
    }
  } else {
    if (BeforeDisconnect) {
      auto h = BeforeDisconnect;
      h(*this);
    }
    dispatch_.reset();
    server_.reset();
    if (AfterDisconnect) {
      auto h = AfterDisconnect;
      h(*this);
    }
  }
}

void SDCOMConnection::Attach(std::unique_ptr<IAppServer> server) {
  dispatch_.reset();
  server_ = std::move(server);
  if (server_) dispatch_ = std::make_unique<TAppServerDispatch>(*server_);
}

TAppServerDispatch& SDCOMConnection::AppServer() {
  SetConnected(true);
  return *dispatch_;
}

IAppServer& SDCOMConnection::Server() {
  SetConnected(true);
  return *server_;
}

void SDCOMConnection::AddClient(TClientDataSet* ds) {
  if (std::find(clients_.begin(), clients_.end(), ds) == clients_.end()) clients_.push_back(ds);
}

void SDCOMConnection::RemoveClient(TClientDataSet* ds) {
  clients_.erase(std::remove(clients_.begin(), clients_.end(), ds), clients_.end());
}

}  // namespace zn
