/*
 * SQL text for the saved-scan database: one script that creates the tables of a new file, and the
 * positional insert and ordered select for the two widest tables, files and drives. The writer
 * binds values into the insert statements and the loader reads the select statements column by
 * column. Because the insert statements list no column names, each must match its table's CREATE
 * order exactly, and each select statement names its columns in that same order. A column added to
 * a table has to be added to its CREATE statement, its insert and its select together.
 */
#pragma once
// The tables of a saved scan (schema version kSavedScanSchema); README.md documents them.

namespace dorvane::saved_sql {

// Seven tables made in one script: meta is a key/value store whose value column has no declared
// type, so any SQLite type fits. The folder and file tables refer to drives by number and to
// folder texts by id, but the schema declares no foreign keys, so the loader has to check those
// links itself.
inline constexpr const char* kCreate = R"sql(
CREATE TABLE meta(key TEXT PRIMARY KEY, value) WITHOUT ROWID;
CREATE TABLE sources(id INTEGER PRIMARY KEY, path TEXT NOT NULL, size INTEGER NOT NULL, hash TEXT NOT NULL);
CREATE TABLE drives(idx INTEGER PRIMARY KEY, taken INTEGER, source INTEGER, disk_source INTEGER, letter INTEGER,
  device_name TEXT, device_offset INTEGER, physical_path TEXT, caption TEXT, disk_number INTEGER,
  extent_offset INTEGER, extent_length INTEGER, mft_record_count INTEGER, drive_type INTEGER,
  region_start INTEGER, region_end INTEGER, size_mb REAL, selected INTEGER, fs_type INTEGER,
  bytes_per_cluster INTEGER, total_bytes INTEGER, free_bytes INTEGER, label TEXT, mount_point TEXT,
  fs_name TEXT, sector_bytes INTEGER, total_sectors INTEGER, fat_clusters INTEGER,
  fat_sectors_per_cluster INTEGER, fat_data_start INTEGER, fat_root_cluster INTEGER, fat_count INTEGER,
  fat_reserved INTEGER, fat_size INTEGER, fat32_found INTEGER, ntfs_found INTEGER, ntfs_clusters INTEGER,
  ntfs_sectors_per_cluster INTEGER, record_bytes INTEGER, cluster_marks BLOB, mft_positions BLOB,
  mft_starts BLOB);
CREATE TABLE extension_records(drive INTEGER, number INTEGER, base INTEGER, size INTEGER, record BLOB);
CREATE TABLE folder_texts(id INTEGER PRIMARY KEY, text TEXT NOT NULL);
CREATE TABLE folders(drive INTEGER, pos INTEGER, id INTEGER, fs_type INTEGER, letter INTEGER,
  location INTEGER, parent_id INTEGER, name TEXT, deleted INTEGER);
CREATE TABLE files(pos INTEGER PRIMARY KEY, name TEXT NOT NULL, drive INTEGER, source_kind INTEGER,
  letter INTEGER, parent_id INTEGER, type_index INTEGER, condition INTEGER, selected INTEGER,
  data_in_record INTEGER, is_existing INTEGER, encrypted INTEGER, runs_pending INTEGER, record_id INTEGER,
  aux_offset INTEGER, size INTEGER, location INTEGER, created REAL, modified REAL, aux_cluster INTEGER,
  record_sector INTEGER, folder INTEGER, disk_path TEXT, cat0 INTEGER, cat1 INTEGER, cat2 INTEGER,
  cat3 INTEGER, data_record_refs BLOB, content INTEGER, content_damage TEXT);
)sql";

// Thirty placeholders, one per files column in CREATE order, so ?n binds the n-th column;
// files.pos is the primary key, so two rows with the same pos make the second insert fail.
inline constexpr const char* kInsertFile =
    "INSERT INTO files VALUES(?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13,?14,?15,?16,?17,?18,?19,?20,?21,?22,"
    "?23,?24,?25,?26,?27,?28,?29,?30)";
// Columns named in insert order, so column index i here is parameter ?(i+1) of kInsertFile; ORDER
// BY pos gives the rows back in catalogue order, whatever order they were stored in.
inline constexpr const char* kSelectFiles =
    "SELECT pos,name,drive,source_kind,letter,parent_id,type_index,condition,selected,data_in_record,"
    "is_existing,encrypted,runs_pending,record_id,aux_offset,size,location,created,modified,aux_cluster,"
    "record_sector,folder,disk_path,cat0,cat1,cat2,cat3,data_record_refs,content,content_damage FROM files "
    "ORDER BY pos";
// The same, only for the rows whose name keep_name() keeps (a function the loader adds).
inline constexpr const char* kSelectFilesNamed =
    "SELECT pos,name,drive,source_kind,letter,parent_id,type_index,condition,selected,data_in_record,"
    "is_existing,encrypted,runs_pending,record_id,aux_offset,size,location,created,modified,aux_cluster,"
    "record_sector,folder,disk_path,cat0,cat1,cat2,cat3,data_record_refs,content,content_damage FROM files "
    "WHERE keep_name(name) ORDER BY pos";

// Forty-two placeholders matching the drives columns in CREATE order; idx is the primary key, so
// each drive index may appear only once.
inline constexpr const char* kInsertDrive =
    "INSERT INTO drives "
    "VALUES(?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13,?14,?15,?16,?17,?18,?19,?20,?21,?22,"
    "?23,?24,?25,?26,?27,?28,?29,?30,?31,?32,?33,?34,?35,?36,?37,?38,?39,?40,?41,?42)";
// Same column order as kInsertDrive, so reader column i is ?(i+1); ORDER BY idx restores the saved
// drive order.
inline constexpr const char* kSelectDrives =
    "SELECT idx,taken,source,disk_source,letter,device_name,device_offset,physical_path,caption,disk_number,"
    "extent_offset,extent_length,mft_record_count,drive_type,region_start,region_end,size_mb,selected,"
    "fs_type,bytes_per_cluster,total_bytes,free_bytes,label,mount_point,fs_name,sector_bytes,total_sectors,"
    "fat_clusters,fat_sectors_per_cluster,fat_data_start,fat_root_cluster,fat_count,fat_reserved,fat_size,"
    "fat32_found,ntfs_found,ntfs_clusters,ntfs_sectors_per_cluster,record_bytes,cluster_marks,"
    "mft_positions,mft_starts FROM drives ORDER BY idx";

} // namespace dorvane::saved_sql
