// The data module: the company and configuration connections and the shared
// transactions, one per kind of work. Created once at start, lives for the whole run.
//
//     Tdm dm;
//     dm.connectCompany({"/datos/DEMO.fdb", "SYSDBA", password, "1", "", ""});
//     dm.fdArtTrans.restart();                                  // commit if active, then start
//     db::Statement lines(dm.fdConexion, "SELECT NOMBRE FROM LINEAS_ARTICULOS WHERE NOMBRE = :NOMBRE");
//     lines.set("NOMBRE", "Abarrotes");
//     if (lines.openFirst(dm.fdArtTrans)) std::string name = lines.asString("NOMBRE");
//     lines.close();
//     dm.fdArtTrans.commit();
#pragma once

#include "data/fb.h"

#include <cstdint>
#include <memory>

namespace velmora {

class Tdm {
public:
    Tdm();
    ~Tdm();
    Tdm(const Tdm&) = delete;
    Tdm& operator=(const Tdm&) = delete;

    // Each connect first disconnects (rolling back what is open) and then attaches
    // with the given values.
    void connectCompany(const db::ConnectionSettings& settings);
    void connectConfig(const db::ConnectionSettings& settings);
    void disconnectCompany();
    void disconnectConfig();

    // Stops the embedded engine, ending every attachment and rolling back what is open,
    // for a program that ends with its connections still open. Once SIGTERM has reached
    // the desktop program, a detach of an attachment was seen to spin for ever inside the
    // engine, while the engine's own shutdown returns at once. Only the destructor may
    // follow.
    void shutdownEngine();

    // Keys for new rows: ID_CATALOGOS for catalogs, ID_DOCTOS for documents and
    // classifier values.
    std::int64_t nextCatalogId(db::Transaction& transaction);
    std::int64_t nextDocumentId(db::Transaction& transaction);
    // Keys drawn in blocks (one round trip for many keys) while `on`; see db::Generator.
    // Loads that create many rows turn it on for their run through IdBlocks.
    void reserveIdsInBlocks(bool on);

    db::Attachment fdConexion;        // company database
    db::Attachment fdConexionConfig;  // configuration database, read only

    db::Transaction fdTrans{fdConexion};           // prices, sales factors, sales list export
    db::Transaction fdArtTrans{fdConexion};        // article catalogs
    db::Transaction fdOtroTrans{fdConexion};       // partners, places, RFC LCO, downloads
    db::Transaction fdPoliticasTrans{fdConexion};  // discount policies
    db::Transaction fdTransCat{fdConexion};        // image tab lists
    db::Transaction fdTransOnLine{fdConexion};     // version check, image saving
    db::Transaction fdTransConfig{fdConexionConfig};

private:
    void endCompanyWork();
    db::Generator& catalogIds();
    db::Generator& documentIds();
    bool idsInBlocks_ = false;

    std::unique_ptr<db::Generator> idCatalogos_;
    std::unique_ptr<db::Generator> idDoctos_;
};

// Keys in blocks for as long as it lives: a member of the loader's row work, made in its
// begin step, so that the run's end (completed, failed or cancelled) turns them off.
class IdBlocks {
public:
    explicit IdBlocks(Tdm& dm) : dm_(dm) { dm_.reserveIdsInBlocks(true); }
    ~IdBlocks() { dm_.reserveIdsInBlocks(false); }
    IdBlocks(const IdBlocks&) = delete;
    IdBlocks& operator=(const IdBlocks&) = delete;

private:
    Tdm& dm_;
};

}  // namespace velmora
