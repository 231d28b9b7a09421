/*
 * Owns the company and configuration attachments, their transactions and two key generators built
 * on the company attachment only when first asked for. Connecting always disconnects first, and
 * disconnecting rolls back that attachment's transactions before detaching. The generators are
 * dropped whenever company work ends or the engine stops, so the next key request builds a new one
 * on the attachment then open. The block flag is kept here so that a generator built later starts
 * with the current setting.
 */
#include "data/tdm.h"

#include "data/platform.h"


namespace velmora {

namespace {
// How long the engine's shutdown waits for work in progress (none: the program ends idle).
constexpr unsigned kShutdownWaitMs = 5000;
}  // namespace

Tdm::Tdm() = default;

Tdm::~Tdm() {
    // Statements and transactions go before the attachments they belong to.
    idCatalogos_.reset();
    idDoctos_.reset();
}

void Tdm::endCompanyWork() {
    idCatalogos_.reset();
    idDoctos_.reset();
    // Each rollback's error is caught inside the loop, so a failure on one transaction still lets
    // the rest be rolled back.
    for (db::Transaction* t : {&fdTrans, &fdArtTrans, &fdOtroTrans, &fdPoliticasTrans, &fdTransCat, &fdTransOnLine}) {
        try {
            t->rollback();
        } catch (const db::Error&) {
            // The handle is released either way; the connection is going.
        }
    }
}

void Tdm::connectCompany(const db::ConnectionSettings& settings) {
    disconnectCompany();
    fdConexion.connect(settings);
    platform::restoreTerminationHandlers();
}

void Tdm::disconnectCompany() {
    endCompanyWork();
    fdConexion.disconnect();
}

void Tdm::shutdownEngine() {
    idCatalogos_.reset();
    idDoctos_.reset();
    platform::firebirdShutdown(kShutdownWaitMs);
}

void Tdm::connectConfig(const db::ConnectionSettings& settings) {
    disconnectConfig();
    fdConexionConfig.connect(settings);
    platform::restoreTerminationHandlers();
}

void Tdm::disconnectConfig() {
    // Errors are ignored so that the detach below still happens.
    try {
        fdTransConfig.rollback();
    } catch (const db::Error&) {
    }
    fdConexionConfig.disconnect();
}

db::Generator& Tdm::catalogIds() {
    if (!idCatalogos_) {
        // Built on first use with the current block setting, so one made while an IdBlocks lives
        // starts in blocks.
        idCatalogos_ = std::make_unique<db::Generator>(fdConexion, "ID_CATALOGOS");
        idCatalogos_->reserveInBlocks(idsInBlocks_);
    }
    return *idCatalogos_;
}

db::Generator& Tdm::documentIds() {
    if (!idDoctos_) {
        idDoctos_ = std::make_unique<db::Generator>(fdConexion, "ID_DOCTOS");
        idDoctos_->reserveInBlocks(idsInBlocks_);
    }
    return *idDoctos_;
}

std::int64_t Tdm::nextCatalogId(db::Transaction& transaction) { return catalogIds().next(transaction); }

std::int64_t Tdm::nextDocumentId(db::Transaction& transaction) { return documentIds().next(transaction); }

void Tdm::reserveIdsInBlocks(bool on) {
    // Stored for generators not made yet and passed on to any already made.
    idsInBlocks_ = on;
    if (idCatalogos_) idCatalogos_->reserveInBlocks(on);
    if (idDoctos_) idDoctos_->reserveInBlocks(on);
}

}  // namespace velmora
