#include "db/schema.h"

#include "db/database.h"

namespace kw::db {

namespace {

constexpr const char* kVersion1 = R"SQL(
CREATE TABLE settings (
  key   TEXT PRIMARY KEY,
  value TEXT
);

CREATE TABLE households (
  id          INTEGER PRIMARY KEY,
  name        TEXT NOT NULL,
  owner_id    INTEGER,
  invite_code TEXT,
  created_at  TEXT NOT NULL
);

CREATE TABLE users (
  id            INTEGER PRIMARY KEY,
  household_id  INTEGER NOT NULL REFERENCES households(id),
  email         TEXT NOT NULL UNIQUE COLLATE NOCASE,
  name          TEXT,
  password_hash TEXT NOT NULL,
  is_admin      INTEGER NOT NULL DEFAULT 0,
  totp_secret   TEXT,
  created_at    TEXT NOT NULL
);

CREATE TABLE recovery_codes (
  id        INTEGER PRIMARY KEY,
  user_id   INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  code_hash TEXT NOT NULL,
  used_at   TEXT
);

CREATE TABLE auth_tokens (
  id           INTEGER PRIMARY KEY,
  user_id      INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  token_hash   TEXT NOT NULL UNIQUE,
  device       TEXT,
  created_at   TEXT NOT NULL,
  last_used_at TEXT
);

CREATE TABLE app_logs (
  id         INTEGER PRIMARY KEY,
  ts         TEXT NOT NULL,
  client_ts  TEXT,
  level      TEXT NOT NULL,
  source     TEXT NOT NULL,
  tag        TEXT NOT NULL,
  message    TEXT NOT NULL,
  details    TEXT,
  user_id    INTEGER,
  version    TEXT NOT NULL DEFAULT '',
  platform   TEXT NOT NULL DEFAULT '',
  device     TEXT NOT NULL DEFAULT '',
  ip         TEXT NOT NULL DEFAULT '',
  request    TEXT NOT NULL DEFAULT ''
);

CREATE TABLE recipes (
  id           INTEGER PRIMARY KEY,
  household_id INTEGER NOT NULL REFERENCES households(id),
  title        TEXT NOT NULL,
  source_url   TEXT,
  source_host  TEXT,
  image_url    TEXT,
  description  TEXT,
  yield_text   TEXT,
  servings     REAL,
  prep_min     INTEGER,
  cook_min     INTEGER,
  total_min    INTEGER,
  extra        TEXT NOT NULL DEFAULT '{}',
  notes        TEXT,
  is_favorite  INTEGER NOT NULL DEFAULT 0,
  course       TEXT,
  course_set   INTEGER NOT NULL DEFAULT 0,
  nutrition    TEXT,
  created_by   INTEGER,
  created_at   TEXT NOT NULL,
  updated_at   TEXT NOT NULL
);
CREATE INDEX recipes_household ON recipes(household_id);

CREATE TABLE ingredients (
  id        INTEGER PRIMARY KEY,
  recipe_id INTEGER NOT NULL REFERENCES recipes(id) ON DELETE CASCADE,
  position  INTEGER NOT NULL,
  raw       TEXT NOT NULL,
  item      TEXT NOT NULL,
  qty       REAL,
  qty_high  REAL,
  unit      TEXT,
  note      TEXT,
  section   TEXT
);
CREATE INDEX ingredients_recipe ON ingredients(recipe_id, position);

CREATE TABLE steps (
  id        INTEGER PRIMARY KEY,
  recipe_id INTEGER NOT NULL REFERENCES recipes(id) ON DELETE CASCADE,
  position  INTEGER NOT NULL,
  text      TEXT NOT NULL,
  section   TEXT
);
CREATE INDEX steps_recipe ON steps(recipe_id, position);

CREATE TABLE recipe_tags (
  recipe_id INTEGER NOT NULL REFERENCES recipes(id) ON DELETE CASCADE,
  tag       TEXT NOT NULL,
  PRIMARY KEY (recipe_id, tag)
);

CREATE TABLE collections (
  id           INTEGER PRIMARY KEY,
  household_id INTEGER NOT NULL REFERENCES households(id),
  name         TEXT NOT NULL,
  description  TEXT,
  created_at   TEXT NOT NULL
);

CREATE TABLE collection_recipes (
  collection_id INTEGER NOT NULL REFERENCES collections(id) ON DELETE CASCADE,
  recipe_id     INTEGER NOT NULL REFERENCES recipes(id) ON DELETE CASCADE,
  added_at      TEXT NOT NULL,
  PRIMARY KEY (collection_id, recipe_id)
);

CREATE TABLE recipe_versions (
  id               INTEGER PRIMARY KEY,
  recipe_id        INTEGER NOT NULL REFERENCES recipes(id) ON DELETE CASCADE,
  label            TEXT NOT NULL,
  created_at       TEXT NOT NULL,
  title            TEXT NOT NULL,
  ingredient_count INTEGER NOT NULL,
  step_count       INTEGER NOT NULL,
  snapshot         TEXT NOT NULL
);

-- One row per time a recipe was made; the recipe's count, rating and last day are summed from here.
CREATE TABLE cook_log (
  id         INTEGER PRIMARY KEY,
  recipe_id  INTEGER NOT NULL REFERENCES recipes(id) ON DELETE CASCADE,
  user_id    INTEGER,
  cooked_at  TEXT NOT NULL,
  rating     INTEGER,
  note       TEXT,
  created_at TEXT NOT NULL
);
CREATE INDEX cook_log_recipe ON cook_log(recipe_id);

CREATE VIEW recipe_stats AS
  SELECT recipe_id, COUNT(*) AS cooked_count, AVG(rating) AS rating, MAX(cooked_at) AS last_cooked
  FROM cook_log GROUP BY recipe_id;

CREATE TABLE activity (
  id           INTEGER PRIMARY KEY,
  household_id INTEGER NOT NULL,
  user_id      INTEGER,
  kind         TEXT NOT NULL,
  ref_id       INTEGER,
  title        TEXT NOT NULL DEFAULT '',
  detail       TEXT,
  created_at   TEXT NOT NULL
);
CREATE INDEX activity_household ON activity(household_id, created_at);

CREATE TABLE pantry_items (
  id           INTEGER PRIMARY KEY,
  household_id INTEGER NOT NULL REFERENCES households(id),
  name         TEXT NOT NULL,
  created_at   TEXT NOT NULL
);

CREATE TABLE hub_users (
  user_id      INTEGER PRIMARY KEY REFERENCES users(id) ON DELETE CASCADE,
  handle       TEXT NOT NULL UNIQUE COLLATE NOCASE,
  feed_seen_at TEXT
);

CREATE TABLE hub_shares (
  id           INTEGER PRIMARY KEY,
  recipe_id    INTEGER REFERENCES recipes(id) ON DELETE SET NULL,
  user_id      INTEGER NOT NULL,
  handle       TEXT NOT NULL,
  title        TEXT NOT NULL,
  course       TEXT NOT NULL DEFAULT 'main',
  image        TEXT,
  downloads    INTEGER NOT NULL DEFAULT 0,
  cooks        INTEGER NOT NULL DEFAULT 0,
  rating       REAL,
  rating_count INTEGER NOT NULL DEFAULT 0,
  shared_at    TEXT NOT NULL
);

CREATE TABLE hub_subscriptions (
  user_id    INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  handle     TEXT NOT NULL COLLATE NOCASE,
  created_at TEXT NOT NULL,
  PRIMARY KEY (user_id, handle)
);
)SQL";

// Per-recipe statistics kept with the cook log (a view summed the whole log for every card),
// indexes for every filter and sort of the library, trigram search over titles and ingredient
// lines, and the keys the duplicate check looks up.
constexpr const char* kVersion3 = R"SQL(
DROP VIEW recipe_stats;
CREATE TABLE recipe_stats (
  recipe_id    INTEGER PRIMARY KEY,
  cooked_count INTEGER NOT NULL,
  rating       REAL,
  last_cooked  TEXT
);
INSERT INTO recipe_stats (recipe_id, cooked_count, rating, last_cooked)
  SELECT recipe_id, COUNT(*), AVG(rating), MAX(cooked_at) FROM cook_log
  WHERE recipe_id IN (SELECT id FROM recipes) GROUP BY recipe_id;

-- Each change sums only that recipe's rows again, through cook_log_recipe.
CREATE TRIGGER cook_log_stats_insert AFTER INSERT ON cook_log BEGIN
  INSERT OR REPLACE INTO recipe_stats (recipe_id, cooked_count, rating, last_cooked)
    SELECT recipe_id, COUNT(*), AVG(rating), MAX(cooked_at) FROM cook_log WHERE recipe_id = NEW.recipe_id
    AND EXISTS (SELECT 1 FROM recipes WHERE id = NEW.recipe_id) GROUP BY recipe_id;
END;
CREATE TRIGGER cook_log_stats_delete AFTER DELETE ON cook_log BEGIN
  DELETE FROM recipe_stats WHERE recipe_id = OLD.recipe_id;
  INSERT INTO recipe_stats (recipe_id, cooked_count, rating, last_cooked)
    SELECT recipe_id, COUNT(*), AVG(rating), MAX(cooked_at) FROM cook_log WHERE recipe_id = OLD.recipe_id
    AND EXISTS (SELECT 1 FROM recipes WHERE id = OLD.recipe_id) GROUP BY recipe_id;
END;
-- Whatever order the cook log's cascade runs in, no row outlives its recipe.
CREATE TRIGGER recipes_stats_delete AFTER DELETE ON recipes BEGIN
  DELETE FROM recipe_stats WHERE recipe_id = OLD.id;
END;
CREATE TRIGGER cook_log_stats_update AFTER UPDATE OF recipe_id, rating, cooked_at ON cook_log BEGIN
  DELETE FROM recipe_stats WHERE recipe_id IN (OLD.recipe_id, NEW.recipe_id);
  INSERT INTO recipe_stats (recipe_id, cooked_count, rating, last_cooked)
    SELECT recipe_id, COUNT(*), AVG(rating), MAX(cooked_at) FROM cook_log
    WHERE recipe_id IN (OLD.recipe_id, NEW.recipe_id) AND recipe_id IN (SELECT id FROM recipes) GROUP BY recipe_id;
END;

DROP INDEX recipes_household;
CREATE INDEX recipes_updated ON recipes(household_id, updated_at DESC, id DESC);
CREATE INDEX recipes_created ON recipes(household_id, created_at DESC, id DESC);
CREATE INDEX recipes_title ON recipes(household_id, title COLLATE NOCASE, id);
CREATE INDEX recipes_time ON recipes(household_id, total_min);
CREATE INDEX recipes_favorite ON recipes(household_id, is_favorite);
CREATE INDEX recipes_course ON recipes(household_id, course);
CREATE INDEX recipe_tags_tag ON recipe_tags(tag COLLATE NOCASE, recipe_id);
CREATE INDEX collection_recipes_recipe ON collection_recipes(recipe_id);
CREATE INDEX recipe_versions_recipe ON recipe_versions(recipe_id);
CREATE INDEX hub_shares_recipe ON hub_shares(recipe_id);

ALTER TABLE recipes ADD COLUMN canonical_title TEXT;
ALTER TABLE recipes ADD COLUMN canonical_url TEXT;
CREATE INDEX recipes_canonical_title ON recipes(household_id, canonical_title);
CREATE INDEX recipes_canonical_url ON recipes(household_id, canonical_url);

CREATE VIRTUAL TABLE title_search USING fts5(title, content='recipes', content_rowid='id', tokenize='trigram');
CREATE TRIGGER recipes_search_insert AFTER INSERT ON recipes BEGIN
  INSERT INTO title_search (rowid, title) VALUES (NEW.id, NEW.title);
END;
CREATE TRIGGER recipes_search_delete AFTER DELETE ON recipes BEGIN
  INSERT INTO title_search (title_search, rowid, title) VALUES ('delete', OLD.id, OLD.title);
END;
CREATE TRIGGER recipes_search_update AFTER UPDATE OF title ON recipes BEGIN
  INSERT INTO title_search (title_search, rowid, title) VALUES ('delete', OLD.id, OLD.title);
  INSERT INTO title_search (rowid, title) VALUES (NEW.id, NEW.title);
END;
INSERT INTO title_search (title_search) VALUES ('rebuild');

CREATE VIRTUAL TABLE line_search USING fts5(item, raw, content='ingredients', content_rowid='id', tokenize='trigram');
CREATE TRIGGER ingredients_search_insert AFTER INSERT ON ingredients BEGIN
  INSERT INTO line_search (rowid, item, raw) VALUES (NEW.id, NEW.item, NEW.raw);
END;
CREATE TRIGGER ingredients_search_delete AFTER DELETE ON ingredients BEGIN
  INSERT INTO line_search (line_search, rowid, item, raw) VALUES ('delete', OLD.id, OLD.item, OLD.raw);
END;
CREATE TRIGGER ingredients_search_update AFTER UPDATE OF item, raw ON ingredients BEGIN
  INSERT INTO line_search (line_search, rowid, item, raw) VALUES ('delete', OLD.id, OLD.item, OLD.raw);
  INSERT INTO line_search (rowid, item, raw) VALUES (NEW.id, NEW.item, NEW.raw);
END;
INSERT INTO line_search (line_search) VALUES ('rebuild');
)SQL";

// The meal plan. An entry is a recipe or a line of free text on one day in one slot; a leftovers
// entry points at the meal it repeats and goes when that meal goes. A deleted recipe leaves its
// entries behind as free text under the recipe's last title, so the plan keeps what was eaten.
// People eating: the household default under the day "default", and per-day overrides.
constexpr const char* kVersion5 = R"SQL(
CREATE TABLE plan_entries (
  id           INTEGER PRIMARY KEY,
  household_id INTEGER NOT NULL REFERENCES households(id),
  day          TEXT NOT NULL,
  slot         TEXT NOT NULL DEFAULT 'dinner',
  recipe_id    INTEGER REFERENCES recipes(id) ON DELETE SET NULL,
  title        TEXT NOT NULL DEFAULT '',
  servings     REAL,
  note         TEXT,
  position     INTEGER NOT NULL DEFAULT 0,
  leftover_of  INTEGER REFERENCES plan_entries(id) ON DELETE CASCADE,
  cook_id      INTEGER REFERENCES users(id) ON DELETE SET NULL,
  created_by   INTEGER,
  created_at   TEXT NOT NULL
);
CREATE INDEX plan_entries_day ON plan_entries(household_id, day, position);
CREATE INDEX plan_entries_recipe ON plan_entries(recipe_id);
CREATE INDEX plan_entries_leftover ON plan_entries(leftover_of);

CREATE TRIGGER recipes_plan_delete BEFORE DELETE ON recipes BEGIN
  UPDATE plan_entries SET title = OLD.title, recipe_id = NULL WHERE recipe_id = OLD.id;
END;

CREATE TABLE plan_people (
  household_id INTEGER NOT NULL REFERENCES households(id),
  day          TEXT NOT NULL,
  people       INTEGER NOT NULL,
  PRIMARY KEY (household_id, day)
);

CREATE TABLE plan_rules (
  id           INTEGER PRIMARY KEY,
  household_id INTEGER NOT NULL REFERENCES households(id),
  weekday      INTEGER NOT NULL,
  slot         TEXT NOT NULL,
  kind         TEXT NOT NULL,
  value        TEXT NOT NULL,
  position     INTEGER NOT NULL
);
CREATE INDEX plan_rules_household ON plan_rules(household_id, position);
)SQL";

// The shared grocery list and the pantry's amounts. A line's merge key is its item and unit
// normalised, so the same thing added twice becomes one line. The stamp changes with every
// change of a household's list; the aisle order is the household's walking order (JSON list of
// section keys, NULL for the default). Prices are per household: typed in or taught by receipts.
constexpr const char* kVersion6 = R"SQL(
CREATE TABLE grocery_items (
  id           INTEGER PRIMARY KEY,
  household_id INTEGER NOT NULL REFERENCES households(id),
  name         TEXT NOT NULL,
  qty          REAL,
  unit         TEXT,
  qty_text     TEXT NOT NULL DEFAULT '',
  buy          TEXT NOT NULL DEFAULT '',
  flag         TEXT NOT NULL DEFAULT '',
  category     TEXT NOT NULL DEFAULT 'other',
  checked      INTEGER NOT NULL DEFAULT 0,
  staple       INTEGER NOT NULL DEFAULT 0,
  merge_key    TEXT NOT NULL DEFAULT '',
  position     INTEGER NOT NULL DEFAULT 0,
  created_at   TEXT NOT NULL,
  updated_at   TEXT NOT NULL
);
CREATE INDEX grocery_items_household ON grocery_items(household_id, position);
CREATE INDEX grocery_items_key ON grocery_items(household_id, merge_key);

CREATE TABLE grocery_sources (
  id           INTEGER PRIMARY KEY,
  item_id      INTEGER NOT NULL REFERENCES grocery_items(id) ON DELETE CASCADE,
  recipe_id    INTEGER REFERENCES recipes(id) ON DELETE SET NULL,
  title        TEXT NOT NULL DEFAULT '',
  raw          TEXT NOT NULL DEFAULT '',
  day          TEXT
);
CREATE INDEX grocery_sources_item ON grocery_sources(item_id);
CREATE INDEX grocery_sources_recipe ON grocery_sources(recipe_id);

CREATE TABLE grocery_state (
  household_id INTEGER PRIMARY KEY REFERENCES households(id),
  stamp        INTEGER NOT NULL DEFAULT 0,
  aisle_order  TEXT
);

CREATE TABLE grocery_prices (
  id           INTEGER PRIMARY KEY,
  household_id INTEGER NOT NULL REFERENCES households(id),
  item_key     TEXT NOT NULL,
  price        REAL NOT NULL,
  product      TEXT,
  size         TEXT,
  source       TEXT NOT NULL DEFAULT 'entered',
  updated_at   TEXT NOT NULL,
  UNIQUE (household_id, item_key)
);

ALTER TABLE pantry_items ADD COLUMN qty REAL;
ALTER TABLE pantry_items ADD COLUMN unit TEXT;
ALTER TABLE pantry_items ADD COLUMN size TEXT;
ALTER TABLE pantry_items ADD COLUMN product TEXT;
ALTER TABLE pantry_items ADD COLUMN store_product TEXT;
ALTER TABLE pantry_items ADD COLUMN category TEXT NOT NULL DEFAULT 'other';
ALTER TABLE pantry_items ADD COLUMN updated_at TEXT;
CREATE INDEX pantry_items_household ON pantry_items(household_id);
)SQL";

// This week's sale prices, the same for every household (the server fetches or is given them);
// each household sees those that match what it cooks and buys. Days are "YYYY-MM-DD", inclusive.
constexpr const char* kVersion7 = R"SQL(
CREATE TABLE store_sales (
  id         INTEGER PRIMARY KEY,
  term       TEXT NOT NULL,
  promo      REAL NOT NULL,
  regular    REAL,
  starts     TEXT NOT NULL,
  ends       TEXT NOT NULL,
  created_at TEXT NOT NULL
);
CREATE INDEX store_sales_days ON store_sales(ends, starts);
)SQL";

// The household's connection to the store: the shopper's tokens (sealed with the server's key),
// the store chosen, the last word on the sign-in, and the state that ties a sign-in in the
// browser back to the household.
constexpr const char* kVersion8 = R"SQL(
CREATE TABLE kroger_links (
  household_id  INTEGER PRIMARY KEY REFERENCES households(id) ON DELETE CASCADE,
  access_token  TEXT,
  refresh_token TEXT,
  expires_at    INTEGER NOT NULL DEFAULT 0,
  location_id   TEXT,
  location_name TEXT,
  modality      TEXT NOT NULL DEFAULT 'PICKUP',
  token_state   TEXT NOT NULL DEFAULT 'unverified',
  token_detail  TEXT NOT NULL DEFAULT '',
  verified_at   TEXT,
  profile_id    TEXT,
  oauth_state   TEXT UNIQUE,
  oauth_sealed  TEXT,
  oauth_started INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE kroger_prefs (
  household_id INTEGER NOT NULL REFERENCES households(id) ON DELETE CASCADE,
  term_key     TEXT NOT NULL,
  product      TEXT NOT NULL,
  PRIMARY KEY (household_id, term_key)
);
)SQL";

}  // namespace

void migrate(Database& db) {
    auto version = db.scalarInt("PRAGMA user_version").value_or(0);
    if (version < 1) {
        Transaction tx(db);
        db.exec(kVersion1);
        db.exec("PRAGMA user_version = 1");
        tx.commit();
    }
    if (version < 2) {
        Transaction tx(db);
        // The last TOTP step a sign-in used, so the same code is not accepted twice.
        db.exec("ALTER TABLE users ADD COLUMN totp_last_step INTEGER");
        db.exec("PRAGMA user_version = 2");
        tx.commit();
    }
    if (version < 3) {
        Transaction tx(db);
        db.exec(kVersion3);
        db.exec("PRAGMA user_version = 3");
        tx.commit();
    }
    if (version < 4) {
        Transaction tx(db);
        // Pictures the server drew itself, served by name; a name's content never changes.
        db.exec(R"SQL(
CREATE TABLE pictures (
  id           INTEGER PRIMARY KEY,
  name         TEXT NOT NULL UNIQUE,
  content_type TEXT NOT NULL,
  bytes        BLOB NOT NULL,
  created_at   TEXT NOT NULL
);
)SQL");
        db.exec("PRAGMA user_version = 4");
        tx.commit();
    }
    if (version < 5) {
        Transaction tx(db);
        db.exec(kVersion5);
        db.exec("PRAGMA user_version = 5");
        tx.commit();
    }
    if (version < 6) {
        Transaction tx(db);
        db.exec(kVersion6);
        db.exec("PRAGMA user_version = 6");
        tx.commit();
    }
    if (version < 7) {
        Transaction tx(db);
        db.exec(kVersion7);
        db.exec("PRAGMA user_version = 7");
        tx.commit();
    }
    if (version < 8) {
        Transaction tx(db);
        db.exec(kVersion8);
        db.exec("PRAGMA user_version = 8");
        tx.commit();
    }
    if (version < 9) {
        Transaction tx(db);
        // Each reading of receipt pictures, kept so the household's corrections can be reviewed
        // against what was read.
        db.exec(R"SQL(
CREATE TABLE receipt_readings (
  id           INTEGER PRIMARY KEY,
  household_id INTEGER NOT NULL REFERENCES households(id) ON DELETE CASCADE,
  user_id      INTEGER REFERENCES users(id) ON DELETE SET NULL,
  created_at   TEXT NOT NULL,
  source       TEXT NOT NULL,
  images       INTEGER NOT NULL,
  store        TEXT,
  via          TEXT NOT NULL,
  items        TEXT NOT NULL,
  unreadable   INTEGER NOT NULL DEFAULT 0,
  client       TEXT,
  outcome      TEXT,
  reviewed_at  TEXT
);
)SQL");
        db.exec("PRAGMA user_version = 9");
        tx.commit();
    }
    if (version < 10) {
        Transaction tx(db);
        // Import jobs keep every item's state in its own row, so a job cut off half-way (a
        // restart, a dropped connection) carries on where it stopped.
        db.exec(R"SQL(
ALTER TABLE households ADD COLUMN fetch_private_hosts TEXT;
CREATE TABLE import_jobs (
  id              INTEGER PRIMARY KEY,
  household_id    INTEGER NOT NULL REFERENCES households(id) ON DELETE CASCADE,
  user_id         INTEGER REFERENCES users(id) ON DELETE SET NULL,
  format          TEXT NOT NULL,
  status          TEXT NOT NULL,
  filename        TEXT,
  tags            TEXT NOT NULL DEFAULT '[]',
  update_existing INTEGER NOT NULL DEFAULT 0,
  warnings        TEXT NOT NULL DEFAULT '[]',
  created_at      TEXT NOT NULL,
  updated_at      TEXT NOT NULL
);
CREATE TABLE import_items (
  id        INTEGER PRIMARY KEY,
  job_id    INTEGER NOT NULL REFERENCES import_jobs(id) ON DELETE CASCADE,
  position  INTEGER NOT NULL,
  kind      TEXT NOT NULL,
  url       TEXT,
  title     TEXT,
  tags      TEXT NOT NULL DEFAULT '[]',
  recipe    TEXT,
  status    TEXT NOT NULL DEFAULT 'pending',
  message   TEXT,
  recipe_id INTEGER
);
CREATE INDEX import_items_job ON import_items(job_id, status, position);
)SQL");
        db.exec("PRAGMA user_version = 10");
        tx.commit();
    }
    if (version < 11) {
        Transaction tx(db);
        // The household's recipe websites: imports and web search draw on them.
        db.exec(R"SQL(
CREATE TABLE recipe_sites (
  id           INTEGER PRIMARY KEY,
  household_id INTEGER NOT NULL REFERENCES households(id) ON DELETE CASCADE,
  name         TEXT NOT NULL,
  url          TEXT NOT NULL,
  host         TEXT NOT NULL,
  search_url   TEXT,
  tag          TEXT,
  category     TEXT,
  position     INTEGER NOT NULL DEFAULT 0,
  created_at   TEXT NOT NULL
);
CREATE UNIQUE INDEX recipe_sites_host ON recipe_sites(household_id, host);
)SQL");
        db.exec("PRAGMA user_version = 11");
        tx.commit();
    }
    if (version < 12) {
        Transaction tx(db);
        // Clean-up proposals waiting for review, one per recipe. "base" is the recipe's state the
        // proposal was made from: a proposal for a recipe changed since is not applied.
        db.exec(R"SQL(
CREATE TABLE fix_queue (
  id         INTEGER PRIMARY KEY,
  recipe_id  INTEGER NOT NULL REFERENCES recipes(id) ON DELETE CASCADE,
  proposal   TEXT NOT NULL,
  changes    TEXT NOT NULL,
  base       TEXT NOT NULL,
  created_by INTEGER REFERENCES users(id) ON DELETE SET NULL,
  created_at TEXT NOT NULL
);
CREATE UNIQUE INDEX fix_queue_recipe ON fix_queue(recipe_id);
)SQL");
        db.exec("PRAGMA user_version = 12");
        tx.commit();
    }
    if (version < 13) {
        Transaction tx(db);
        // A household of one that was never set up as shared is a person's own library: the
        // household page offers to create or join one. Households made before stay shared.
        db.exec("ALTER TABLE households ADD COLUMN shared INTEGER NOT NULL DEFAULT 1");
        // A session ended by someone else (removed from a household) says why at its next use.
        db.exec("ALTER TABLE auth_tokens ADD COLUMN ended_reason TEXT");
        db.exec("PRAGMA user_version = 13");
        tx.commit();
    }
    if (version < 14) {
        Transaction tx(db);
        // The public copy of a shared recipe (what the hub shows, whatever happens to the recipe
        // itself), cooks a user has hidden, cooks' photos of a dish, and which library recipes
        // are saved copies of which share (a copy shared again is "adapted from" it).
        db.exec(R"SQL(
ALTER TABLE hub_shares ADD COLUMN content TEXT NOT NULL DEFAULT '{}';
ALTER TABLE hub_shares ADD COLUMN adapted_from INTEGER;
ALTER TABLE hub_shares ADD COLUMN search_text TEXT NOT NULL DEFAULT '';
CREATE INDEX hub_shares_handle ON hub_shares(handle, shared_at);
CREATE TABLE hub_mutes (
  user_id    INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  handle     TEXT NOT NULL COLLATE NOCASE,
  created_at TEXT NOT NULL,
  PRIMARY KEY (user_id, handle)
);
CREATE TABLE hub_photos (
  id         INTEGER PRIMARY KEY,
  share_id   INTEGER NOT NULL REFERENCES hub_shares(id) ON DELETE CASCADE,
  user_id    INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  picture    TEXT NOT NULL,
  created_at TEXT NOT NULL,
  UNIQUE (share_id, user_id)
);
CREATE TABLE hub_copies (
  recipe_id INTEGER PRIMARY KEY REFERENCES recipes(id) ON DELETE CASCADE,
  share_id  INTEGER NOT NULL
);
)SQL");
        db.exec("PRAGMA user_version = 14");
        tx.commit();
    }
    if (version < 15) {
        Transaction tx(db);
        // Reports sent from the hub's report page in the browser, for the administrators.
        db.exec(R"SQL(
CREATE TABLE hub_reports (
  id         INTEGER PRIMARY KEY,
  share_id   INTEGER NOT NULL,
  title      TEXT NOT NULL,
  handle     TEXT NOT NULL,
  reason     TEXT NOT NULL,
  details    TEXT NOT NULL,
  contact    TEXT,
  created_at TEXT NOT NULL
);
)SQL");
        db.exec("PRAGMA user_version = 15");
        tx.commit();
    }
    if (version < 16) {
        Transaction tx(db);
        // An administrator can switch an account off without deleting it. The log holds the
        // server's own records beside the program's; its statistics look back by time.
        db.exec(R"SQL(
ALTER TABLE users ADD COLUMN disabled INTEGER NOT NULL DEFAULT 0;
CREATE INDEX app_logs_ts ON app_logs(ts);
)SQL");
        db.exec("PRAGMA user_version = 16");
        tx.commit();
    }
    if (version < 17) {
        Transaction tx(db);
        // Keys for home-automation tools, each a user's own: only a digest of the key is kept
        // (the key is shown once), with what it may change and the time zone its "today" is in.
        db.exec(R"SQL(
CREATE TABLE api_keys (
  id           INTEGER PRIMARY KEY,
  user_id      INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  name         TEXT NOT NULL,
  key_hash     TEXT NOT NULL UNIQUE,
  hint         TEXT NOT NULL,
  scopes       TEXT NOT NULL DEFAULT '',
  timezone     TEXT NOT NULL DEFAULT 'UTC',
  created_at   TEXT NOT NULL,
  last_used_at TEXT
);
CREATE INDEX api_keys_user ON api_keys(user_id);
)SQL");
        db.exec("PRAGMA user_version = 17");
        tx.commit();
    }
}

}  // namespace kw::db
