// The built-in English string table. Message m is entry m + 10000; the product
// entries (1377..1405) are addressed directly. Keep the table in ascending order of
// entry number: the compiler checks it, so a duplicate number cannot slip in.

#include "base/StringTable.h"

#include "base/FileTypesXml.h"
#include "base/MessageIds.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace dorvane {
namespace {

// Pairs a string-table entry number with its text. Both members are literal types, so a whole
// array of these can be built and checked by the compiler. Lookups compare only `entry`; `text` is
// never examined when searching.
struct TextEntry {
    // Entry number as used for lookup, already converted from the message constant by
    // msg::TableEntry. Ordering and uniqueness of the table are judged on this value, not on the
    // msg:: constant written in the source.
    int entry;
    // View of a string literal, which has static storage, so any view handed out by Text stays
    // valid for the whole run of the program. Placeholders such as %s, %0, $TOTAL$ or $PRODUCT are
    // stored verbatim here; nothing in this file fills them in.
    std::string_view text;
};

// Builds one table row from a message constant so that each row in kTexts can name its message and
// never a raw entry number. Being constexpr, it lets kTexts stay a compile-time constant, which
// the static_asserts below depend on. The mapping from message to entry is done by msg::TableEntry
// alone.
constexpr TextEntry T(int message, std::string_view text) {
    // The entry number stored is whatever msg::TableEntry returns, so two different message
    // constants that map to the same entry would collide here; the strict-order static_assert
    // below rejects such a pair at build time.
    return {msg::TableEntry(message), text};
}

// The section comments group rows by topic only; the ascending rule applies across the whole
// array, section boundaries included. A new row must go where its entry number falls between its
// neighbours, even if that places it outside its topical section; otherwise the build stops at the
// static_assert below. Rows are found by binary search in Text, so this order is what makes
// lookups correct, not just tidy.
constexpr TextEntry kTexts[] = {
    // Product values.
    T(msg::BuildTypeLabel, "BETA"),
    T(msg::BuildTypeShown, "0"),
    T(msg::SiteText, "www.velloran.example"),
    T(msg::ProductId, "101"),
    T(msg::RegistryName, "Dorvane"),
    T(msg::ProductName, "Dorvane"),
    T(msg::EditionCode, "2"),

    // Scan driver and status log.
    T(msg::ScanDrive, "Scan %s ..."),
    T(msg::EndScanDrive, "End scan %s"),
    T(msg::EndScanDevice, "End scan %s ..."),
    T(msg::ProcessInterrupted, "Process interrupted"),
    T(msg::DriveIoError, "ERROR: Drive I/O Error. Administrator rights may be required."),
    T(msg::NoDrivesToScan, "No drives to scan"),
    T(msg::Optimizing, "Optimizing..."),
    T(msg::BuildingList, "Building list. Please wait ..."),
    T(msg::ApplicationStarted, "Application was started at %s"),
    T(msg::DriveConnected, "Drive connected: %s"),
    T(msg::DriveRemoved, "Drive removed: %s"),
    T(msg::NewDeviceQuestion, "A new Mass Storage Device has been detected. Do you wish to rescan?"),
    T(msg::NewDeviceCaption, "New Storage Device"),
    T(msg::ExitDuringScan, "This will cancel the file scan. Are you sure wish to exit %0?"),
    T(msg::ExitDuringRecovery, "This will cancel the recovery process. Are you sure you wish to exit %0?"),
    T(msg::CancelOperationCaption, "Cancel Operation"),
    T(msg::BalloonNotFound, "Did not find the file(s) you were searching for?"),
    T(msg::BalloonUseSmartOrDeep, "If you are looking for images, documents or archives, please use the "
                                  "SmartScan. Otherwise, please use the DeepScan."),
    T(msg::BalloonCheckFilter,
      "If you are using the scan filter, be sure you are using the correct filter settings."),
    T(msg::BalloonEnableDeepScan, "Check filter settings or enable the DeepScan engine."),
    T(msg::BalloonTuneDeepScan, "Check filter settings or fine tune the DeepScan engine."),
    T(msg::BalloonTrySmartScan, "You can also enable the SmartScan and try again."),
    T(msg::BalloonEnableSmartScan, "Check filter settings or enable the SmartScan engine."),
    T(msg::ScanModeNotAvailable,
      "This scan mode is not available in this version; the drive was not scanned."),
    T(msg::ScanComplete, " Scan Complete. Files with potentially recoverable content: %s"),
    T(msg::ButtonOk, "OK"),
    T(msg::ButtonCancel, "Cancel"),
    T(msg::ButtonClose, "Close"),
    T(msg::ButtonFinish, "Finish"),

    // Recovery.
    T(msg::RestoredSuccessfully, "Restored successfully: %s"),
    T(msg::RecoveryInterrupted, "Process interrupted: %s"),
    T(msg::CannotLoadMft, "Cannot load MFT"),
    T(msg::UnableToWrite, "Unable to write to \"%s\". Disk full?"),
    T(msg::ErrorWithText, "Error: %s"),
    T(msg::UnsupportedFileSystem, "Unsupported File System"),
    T(msg::ReadError, "Read Error"),
    T(msg::CannotRestoreEncrypted, "Cannot restore encrypted file: %s"),
    T(msg::DiskOpenError, "Disk open error"),
    T(msg::FileRecordNotFound, "File record not found: %s"),
    T(msg::FileDataNotFound, "File data not found: %s"),
    T(msg::FileRecordBroken, "File record broken: %s"),
    T(msg::CompressedFileCorrupted, "The compressed file is corrupted: %s"),
    T(msg::CannotLoadNtdll, "Cannot load ntdll module"),
    T(msg::DecompressionNotSupported, "File decompression is not supported: %s"),
    T(msg::CorruptedFile, "Corrupted file: %s"),
    T(msg::SpecifyDestination, "Please specify destination path"),
    T(msg::SameDiskWarning, "We STRONGLY recommend restoring files to a different disk \u2013 ideally\n"
                            "a flash drive. Restoring files to the same disk significantly reduces\n"
                            "the probability that your data can be recovered.\n"
                            "\n"
                            "Do you wish to continue?"),
    T(msg::PossibleDataLoss, "Possible Data Loss"),
    T(msg::SelectFilesToRecover, "Please select the files you want to recover."),
    T(msg::NoFileSelected, "No file selected"),
    T(msg::StartUndelete, "Start undelete"),
    T(msg::UndeleteInterrupted, "Undelete process interrupted"),
    T(msg::EndUndelete, "End undelete"),
    T(msg::CreatePathQuestion, "The path specified does not exist. Do you want to create the directory "
                               "structure automatically?"),
    T(msg::CreatePathFailed, "Failed to create the directory structure."),
    T(msg::BirthTimeNotRestored,
      "Creation times cannot be restored on this system; only modification times are set."),
    T(msg::EfsRawSaved, "Encrypted file saved as its raw EFS stream, for its owner to import: %s"),
    T(msg::EfsRawSavedCount, "Encrypted files saved as raw EFS streams (.efsraw): %s"),
    T(msg::TargetInSource, "Files are never recovered into what they are recovered from: the target %s. "
                           "Choose a folder on another disk."),
    T(msg::FileTimeNotSet, "The modification time of %s could not be set"),
    T(msg::DriveNoLongerThere, "The drive is no longer there: %s"),
    T(msg::UnknownException, "unexpected failure"),

    // Catalogue.
    T(msg::ConditionExcellent, "Excellent"),
    T(msg::ConditionGood, "Good"),
    T(msg::ConditionFair, "Fair"),
    T(msg::ConditionPoor, "Poor"),
    T(msg::ConditionOverwritten, "Overwritten"),
    T(msg::ConditionError, "Error"),
    T(msg::ConditionCompressed, "Compressed"),
    T(msg::ConditionEncrypted, "Encrypted"),
    T(msg::ConditionUnknown, "Unknown"),
    T(msg::SizeBytes, " b"),
    T(msg::SizeKb, " Kb"),
    T(msg::SizeMb, " Mb"),
    T(msg::TotalFileSize, "Total file size: <b>%s</b>"),
    T(msg::ColumnFilename, "Filename"),
    T(msg::ColumnPath, "Path"),
    T(msg::ColumnStatus, "Status"),
    T(msg::ColumnSize, "Size"),
    T(msg::ColumnCreated, "Date Created"),
    T(msg::ColumnModified, "Date Modified"),

    // Volume access.
    T(msg::OpenDiskError, "Open disk error"),
    T(msg::ReadErrorReadCount, "Read Error: ReadCount = "),
    T(msg::ReadErrorResult, " Result = "),
    T(msg::UnableToReadDrive, " Unable to read drive. Administrator rights may be required."),
    T(msg::SectorPerClusterZero, " Sector Per Cluster - Zero"),
    T(msg::SectorCountInvalid, "Sector count invalid: "),
    T(msg::StartSectorInvalid, "Start Sector invalid: "),
    T(msg::EndSectorInvalid, "End Sector invalid: "),
    T(msg::StartOffsetError, "Start Offset Error"),
    T(msg::CaptionUnassigned, "Unassigned"),
    T(msg::CaptionUnmounted, "Unmounted"),
    T(msg::CaptionUnallocated, "Unallocated"),
    T(msg::BackupBootSector, "The boot sector is damaged: the volume is read by its backup copy at byte %s."),

    // NTFS analysis and encrypted files.
    T(msg::ReadFileRecordError, "ReadFileRecord Error"),
    T(msg::MftBitmapError, "Error in MFT AttributeBitmap"),
    T(msg::CannotReadBitmap, "Cannot read $Bitmap"),
    T(msg::Analyzing, "Analyzing..."),
    T(msg::DeletedFolder, "Deleted %s"),
    T(msg::PathError, "Error"),
    T(msg::EfsNoWorkspace, "Please specify EFS recovery workspace drive in \"Settings\" window"),
    T(msg::NoClusterBitmap, "The scan goes on without it: which clusters are in use is unknown, so files "
                            "whose data lies outside their records are rated Unknown."),
    T(msg::MftFromMirror, "MFT record 0 is damaged: it is read from $MFTMirr."),

    // Cluster-by-cluster scan and FAT analysis.
    T(msg::RawScanNtOnly, "Unsupported feature. RawScan is available on NT platforms only."),
    T(msg::UsingDeepScanEngine, "Using DeepScan engine."),
    T(msg::UsingRawScanEngine, "Using RawScan engine."),
    T(msg::BuildingVirtualFs, "Building virtual filesystem ..."),
    T(msg::TotalScanTime, "Total scan time:"),
    T(msg::TimeMinutes, " min "),
    T(msg::TimeSeconds, " sec"),
    T(msg::FatBpbFailed, "FAT/FAT32 BPB verification failed. Enable DeepScan mode and try again."),
    T(msg::AnalyzingFat32Tables, "Analyzing FAT32 table(s)..."),
    T(msg::BeginSurfaceScan, "Begin surface scan ..."),

    // SmartScan.
    T(msg::SmartScanNtOnly, "Unsupported feature: SmartScan is available on NT platforms only."),
    T(msg::UsingSmartScan, "Using SmartScan: %s"),
    T(msg::StartingDetection, "Starting detection..."),
    T(msg::FilesDetected, "%s files detected"),
    T(msg::AnalyzingFileStructure, "Analyzing file structure. Please be patient ..."),
    T(msg::MaskMixed, "Mixed file types"),
    T(msg::AllSupportedFileTypes, "All Supported File Types"),
    T(msg::AllSupportedImageTypes, "All Supported Image Types"),
    T(msg::AllSupportedArchiveTypes, "All Supported Archive Types"),
    T(msg::AllSupportedMsOfficeDocs, "All Supported MS Office Documents"),
    T(msg::AllOtherSupportedDocs, "All Other Supported Documents"),
    T(msg::AllSupportedOpenOfficeDocs, "All Supported Open Office Documents"),
    T(msg::SmartTypeJpeg, "JPEG/JPG images"),
    T(msg::SmartTypeBmp, "BMP images"),
    T(msg::SmartTypePng, "PNG images"),
    T(msg::SmartTypeGif, "GIF images"),
    T(msg::SmartTypeTif, "TIF images (partial support)"),
    T(msg::SmartTypeDoc, "MS Word documents"),
    T(msg::SmartTypeXls, "MS Excel files"),
    T(msg::SmartTypePpt, "MS PowerPoint presentations"),
    T(msg::SmartTypeDocx, "MS Word 2007+ documents"),
    T(msg::SmartTypeXlsx, "MS Excel 2007+ files"),
    T(msg::SmartTypePptx, "MS PowerPoint 2007+ presentations"),
    T(msg::SmartTypeOdt, "OpenOffice document"),
    T(msg::SmartTypeOds, "OpenOffice spreadsheet"),
    T(msg::SmartTypeOdp, "OpenOffice presentations"),
    T(msg::SmartTypeZip, "ZIP/ZIPX archives"),
    T(msg::SmartTypeArj, "ARJ archives"),
    T(msg::SmartTypeRar, "RAR archives"),
    T(msg::SmartType7z, "7z archives"),
    T(msg::SmartTypePdf, "PDF documents"),

    // Main window, trees and file list.
    T(msg::WindowTitle, "%0 by Velloran"),
    T(msg::Step1, "Step 1"),
    T(msg::Step2, "Step 2"),
    T(msg::StartScan, "Start Scan"),
    T(msg::StopScan, "Stop Scan"),
    T(msg::RecoverFile, "Recover File"),
    T(msg::Stop, "Stop"),
    T(msg::LinkWizard, "WIZARD"),
    T(msg::LinkFilter, "FILTER"),
    T(msg::LinkFilterOn, "FILTER ON"),
    T(msg::LinkSettings, "SETTINGS"),
    T(msg::LinkUpdate, "UPDATE"),
    T(msg::LinkAbout, "ABOUT"),
    T(msg::LinkHelp, "HELP"),
    T(msg::LinkCleanDrive, "CLEAN DRIVE"),
    T(msg::PanelDrives, "Drives"),
    T(msg::PanelTypes, "Types"),
    T(msg::PanelFolders, "Folders"),
    T(msg::RecoverSelectedTo, "Recover selected file(s) to:"),
    T(msg::OpenFolder, "&Open..."),
    T(msg::LogHeader, "Status"),
    T(msg::ProgressLabel, "Progress"),
    T(msg::MyComputer, "My Computer"),
    T(msg::UndeleteSelected, "Undelete selected"),
    T(msg::RestoreSelected, "Restore Selected"),
    T(msg::ReadFirstSector, "Read 1st Sector"),
    T(msg::RefreshList, "Refresh List"),
    T(msg::SelectAllDrives, "Select All Drives"),
    T(msg::UnselectAllDrives, "Unselect All Drives"),
    T(msg::ReverseSelection, "Reverse Selection"),
    T(msg::SelectFolder, "Select this entire folder"),
    T(msg::UnselectFolder, "Unselect this entire folder"),
    T(msg::FolderTreeHint, "Right click to Select/Unselect this entire folder"),
    T(msg::SelectAllFiles, "Select All Files"),
    T(msg::UnselectAllFiles, "Unselect All Files"),
    T(msg::ChangeFileName, "Change file name"),
    T(msg::EnterNewName, "Enter NEW name:"),
    T(msg::EnableHexPreview, "Enable HEX Preview"),
    T(msg::BootSectorFileName, "boot sector - drive %s.bin"),
    T(msg::BootSectorFilter, "Binary file (*.bin)|*.bin|Hex Dump (*.txt)|*.txt"),
    T(msg::DriveSizeGb, " (%f GB)"),
    T(msg::DriveSizeMb, " (%f MB)"),
    T(msg::NoDeviceRights,
      "No drive of this computer can be read without administrator rights. Disk images can "
      "still be scanned."),
    T(msg::RestartAsAdmin, "Start %0 again with administrator rights?"),
    T(msg::AdminRightsCaption, "Administrator Rights"),

    // Preview and photo metadata.
    T(msg::GeneratingPreview, "Generating preview; please wait..."),
    T(msg::PreviewEmpty, "Empty file"),
    T(msg::PreviewTooLarge, "File too large to be previewed"),
    T(msg::PreviewReadError, "Read Error"),
    T(msg::PreviewInvalidData, "Invalid or corrupt data"),
    T(msg::PreviewNoPreviewer, "No previewer available for this file"),
    T(msg::DetectedFormat, "Detected format: %s"),
    T(msg::ImageDimensions, "Image Dimensions: %s"),
    T(msg::PhotoDescription, "Description: %s"),
    T(msg::PhotoDate, "Date: %s"),
    T(msg::PhotoCamera, "Camera: %s"),
    T(msg::CorruptedImage, "Corrupted %s image"),
    T(msg::FormatThumbnail, "Thumbnail"),
    T(msg::OleError, "OLE Error "),

    // Filter dialog.
    T(msg::FilterCaption, "%0 -  Filter"),
    T(msg::FilterNamePart, "All or part of the file name:"),
    T(msg::FilterDateQuestion, "When was it modified?"),
    T(msg::FilterModifiedDate, "Modified Date"),
    T(msg::FilterCreatedDate, "Created Date"),
    T(msg::FilterFrom, "From"),
    T(msg::FilterTo, "To"),
    T(msg::FilterSizeQuestion, "What size is it?"),
    T(msg::FilterAtLeast, "at least"),
    T(msg::FilterAtMost, "at most"),
    T(msg::FilterKb, "Kb"),
    T(msg::FilterHideOverwritten, "Hide overwritten files"),
    T(msg::FilterHideTemporary, "Hide temporary files"),
    T(msg::FilterSet, "Set Filter"),
    T(msg::FilterClear, "Clear Filter"),

    // Settings dialog.
    T(msg::SettingsCaption, "%0 - Settings"),
    T(msg::PageGeneral, "General"),
    T(msg::OptCheckUpdates, "Check for product updates"),
    T(msg::UpdateWeekly, "Weekly"),
    T(msg::UpdateTwoWeeks, "Two-weeks"),
    T(msg::UpdateMonthly, "Monthly"),
    T(msg::OptSendBugReports, "Send bug reports to Velloran"),
    T(msg::HintSendBugReports, "Help us to make our products better!"),
    T(msg::OptDisableExitPopup, "Disable scan popup on program exit"),
    T(msg::OptLaunchWizard, "Launch Wizard at program startup"),
    T(msg::OptKeepFolders, "Keep folder structure"),
    T(msg::OptRestoreTimestamps, "Restore original file timestamps"),
    T(msg::OptFatOptimization, "Enable FAT optimization"),
    T(msg::OptCheckFileType, "Check file Type/Header information (takes a long time)"),
    T(msg::OptZeroSizedFiles, "Detect zero-sized files"),
    T(msg::OptEnableEfs, "Enable EFS restore feature*"),
    T(msg::OptEfsWorkspace, "*Use selected drive as workspace (must be an empty NTFS volume):             "
                            "!!! ALL DATA ON A SELECTED DRIVE CAN BE LOST !!!"),
    T(msg::OptEnableDeepScan, "Enable DeepScan"),
    T(msg::TuneQuality, "Quality"),
    T(msg::TuneSpeed, "Speed"),
    T(msg::TuneGroup, " DeepScan Engine Tuning "),
    T(msg::OptRawScan, "Ignore current filesystem (RawScan)"),
    T(msg::OptDetectExisting, "Detect existing files"),
    T(msg::HintDetectExisting,
      "Detection of non-deleted files is very useful on deleted partitions with undamaged filesystems."),
    T(msg::OptEnableSmartScan, "Enable SmartScan"),
    T(msg::OptSmartDetectExisting, "Detect existing files (slow)"),
    T(msg::SelectByCategory, "Select By Category:"),
    T(msg::SelectByType, "Select By Individual File Types:"),
    T(msg::GroupPictures, "Pictures (photos, images, etc)"),
    T(msg::GroupMsOffice, "MS Office documents, worksheets, presentations"),
    T(msg::GroupOpenOffice, "OpenOffice documents, worksheets, presentations"),
    T(msg::GroupArchives, "Archives (compressed files, compressed folders, etc)"),
    T(msg::GroupOtherDocuments, "Other documents (Portable Document Format)"),
    T(msg::AllSupportedOpenOfficeBox, "All Supported OpenOffice Documents"),
    T(msg::HintArchiveTypes, "Supported archive types: 7z, ARJ, RAR, ZIP/ZIPX"),
    T(msg::HintImageTypes, "Supported Formats: BMP, GIF, JPEG/JPG, PNG, TIF/TIFF (partial support)"),
    T(msg::HintMsOfficeTypes, "Supported types: DOC/DOCX, PPT/PPTX, XLS/XLSX"),
    T(msg::HintOpenOfficeTypes, "Supported types: ODT, ODS, ODP"),
    T(msg::HintOtherTypes, "Supported types: PDF"),
    T(msg::TestLink, "Test ..."),
    T(msg::BugReportTest, "%0 bug reporting system test!"),
    T(msg::UsingSmartScanMode, "Using: SmartScan"),
    T(msg::UsingDefaultScanMode, "Using: DefaultScan"),
    T(msg::UsingRawScanMode, "Using: RawScan"),
    T(msg::UsingDeepScanMode, "Using: DeepScan"),
    T(msg::DeepScanBalloon, "A deep scan will analyze your drive cluster by cluster looking<br>for files "
                            "after the drive has been formatted.<br><br>Note: This scan will be longer "
                            "than a quick scan and can<br>take a few hours to complete depending on your "
                            "drive size."),
    T(msg::SmartScanBalloon,
      "The SmartScan will analyze your drive sector by sector looking for the file types you have "
      "selected.  The SmartScan does not depend on the filesystem, thus making the SmartScan particularly "
      "useful after a drive has been formatted, or after an unrecoverable filesystem error has "
      "occurred.<br><br>Note: This scan will be longer than the default scan and can take a few hours to "
      "complete depending on your drive size."),
    T(msg::BoxJpg, "JPG images"),
    T(msg::BoxBmp, "BMP images"),
    T(msg::BoxPng, "PNG images"),
    T(msg::BoxGif, "GIF images"),
    T(msg::BoxTif, "TIF images"),
    T(msg::BoxDoc, "MS Word 97-2003 Documents"),
    T(msg::BoxXls, "MS Excel 97-2003 Worksheets"),
    T(msg::BoxPpt, "MS PowerPoint 97-2003 Presentations"),
    T(msg::BoxDocx, "MS Word 2007+ Documents"),
    T(msg::BoxXlsx, "MS Excel 2007+ Worksheets"),
    T(msg::BoxPptx, "MS PowerPoint 2007+ Presentations"),
    T(msg::BoxOdt, "OpenOffice Text Documents"),
    T(msg::BoxOds, "OpenOffice Spreadsheets"),
    T(msg::BoxOdp, "OpenOffice Presentations"),
    T(msg::BoxZip, "ZIP/ZIPX archives"),
    T(msg::BoxArj, "ARJ archives"),
    T(msg::BoxRar, "RAR archives"),
    T(msg::Box7z, "7z archives"),
    T(msg::BoxPdf, "Portable Document Format"),

    // Scan wizard.
    T(msg::WizardWelcome, "Welcome to the %0 Wizard"),
    T(msg::WizardDontDisplay, "Don't display this Wizard on startup"),
    T(msg::WizardReasonQuestion, "What happened to the lost files?"),
    T(msg::ReasonDeleted, "My files were accidentally deleted"),
    T(msg::ReasonFormatted, "My drive was accidentally formatted"),
    T(msg::ReasonDamaged, "One or more partitions on my harddisk were accidentally deleted or damaged"),
    T(msg::ReasonUnknown, "I don't know (other reason)"),
    T(msg::WizardFormatQuestion, "How did you format your drive?"),
    T(msg::FormatSameFs, "Formatted using existing filesystem (FAT->FAT, NTFS->NTFS)"),
    T(msg::FormatChangedFs, "Formatted using different filesystem (FAT->NTFS, NTFS->FAT)"),
    T(msg::FormatUnknown, "I don't know (other)"),
    T(msg::WizardDataQuestion, "What type of files do you want to recover?"),
    T(msg::DataPictures, "Just my pictures (photos, images, etc)"),
    T(msg::DataMsOffice, "Just my MS Office documents, worksheets, presentations"),
    T(msg::DataOpenOffice, "Just my OpenOffice documents, worksheets, presentations"),
    T(msg::DataOtherDocuments, "Just my other documents (Portable Document Format)"),
    T(msg::DataArchives, "Just my archives (compressed files, compressed folders, etc)"),
    T(msg::DataAll, "All available file types"),
    T(msg::WizardPerformanceQuestion, "Scan performance tuning"),
    T(msg::PerfLetterA, "( A )"),
    T(msg::PerfLetterB, "( B )"),
    T(msg::PerfLetterC, "( C )"),
    T(msg::PerfSpeed, "Optimize for the fastest scan"),
    T(msg::PerfQuality, "Optimize for scan quality (the longest, most in depth scan)"),
    T(msg::PerfBalanced, "Balanced (combination of A and B)"),
    T(msg::WizardSelectDrives, "Select the drives to scan"),
    T(msg::WizardFoldersToScan, "Folders to be scanned"),
    T(msg::WizardSelectDrivesHelp, "Check the drives that held the lost files, then click Next."),
    T(msg::WizardReady, "Ready to go!"),
    T(msg::WizardChosenSettings, "Based upon your selections we have chosen the best scan settings to "
                                 "optimize the recoverability of your files."),
    T(msg::WizardBestChoice, "Best Choice: "),
    T(msg::WizardGoodChoice, "Good Choice: "),
    T(msg::WizardReviewAndFinish, "Please review your selection and click Finish to start the scan."),
    T(msg::WizardNext, "Next >>"),
    T(msg::WizardBack, "<< Back"),
    T(msg::WizardHeader, "This Wizard will help you configure the scan to better fit your needs."),
    T(msg::ScanNameDefault, "Default Scan"),
    T(msg::ScanNameDeep, "DeepScan"),
    T(msg::ScanNameRaw, "RawScan"),
    T(msg::ScanNameSmart, "SmartScan"),
    T(msg::ScanTextDefault,
      "The Default Scan utilizes our fastest scan technology. The Default Scan was designed to locate and "
      "recover as many files as possible in the shortest amount of time. Depending on the size of your "
      "drive and the age of your computer, <b><u>this scan usually takes from 30 seconds to several "
      "minutes to complete</u></b>."),
    T(msg::ScanTextDeep, "The DeepScan will analyze your drive cluster by cluster looking for files after "
                         "the drive has been formatted. Depending on the size of your drive and the age of "
                         "your computer, <b><u>this scan may take from several minutes to several hours to "
                         "complete</u></b>."),
    T(msg::ScanTextRaw, "The RawScan will analyze your drive cluster by cluster looking for files "
                        "regardless of your drive filesystem. Depending on the size of your drive and the "
                        "age of your computer, <b><u>this scan may take from several minutes to several "
                        "hours to complete</u></b>."),
    T(msg::ScanTextSmart, "The SmartScan technology will optimize the recoverability of your "
                          "files.<br>Due to the advanced recovery methods of this technology this scan can "
                          "take much longer than the default. Depending on the size of your drive and the "
                          "age of your computer, <b><u>this scan may take several hours to "
                          "complete</u></b>."),

    // Summaries, exit reminder, progress window, splash.
    T(msg::WeHaveFound, "We have found"),
    T(msg::DeletedFileOne, "deleted file"),
    T(msg::DeletedFileMany, "deleted files"),
    T(msg::ScanSummaryInfo, "Successfully found <b>$TOTAL$</b> files. <b>$PHOTOS$</b> are PHOTO related "
                            "files.<br><b>$DOCS$</b> are DOCUMENT related files. <b>$MISC$</b> are "
                            "miscellaneous files."),
    T(msg::SummaryNext, "NEXT:"),
    T(msg::SummarySelectFiles, "Select the files you want to recover."),
    T(msg::SelectYourFiles, "Select Your Files"),
    T(msg::ClickToContinue, "Click to continue"),
    T(msg::WeHaveRecovered, "We have recovered"),
    T(msg::SelectedFileOne, "selected file"),
    T(msg::SelectedFileMany, "selected files"),
    T(msg::RecoverySummaryInfo, "Click the <b>\"%s\"</b> button to open the folder or drive you have "
                                "selected as the destination for your recovered files."),
    T(msg::ViewYourFilesNow, "View Your Files Now!"),
    T(msg::ReminderUnableToFind, "UNABLE TO FIND YOUR FILE?"),
    T(msg::ReminderRunA, "You might need to run a"),
    T(msg::ReminderDeeper, "DEEPER"),
    T(msg::ReminderScanLonger, "scan, which will take a little longer."),
    T(msg::ReminderPhotosOrDocs, "Looking to Recover Photos or Documents?"),
    T(msg::ReminderTrySmartScan, "Try the $PRODUCT <B>SmartScan</B> Feature."),
    T(msg::ReminderSmartScanFinds, "The <B>SmartScan</B> <I>WILL</I> find most of them!"),
    T(msg::ReminderStartSmartScan, "Start SmartScan"),
    T(msg::ReminderOtherFiles, "Looking to Recover Other Files?"),
    T(msg::ReminderTryDeepScan, "Try the $PRODUCT <B>DeepScan</B> Feature."),
    T(msg::ReminderDeepScanFinds, "The <B>DeepScan</B> <I>WILL</I> recover most files!"),
    T(msg::ReminderStartDeepScan, "Start DeepScan"),
    T(msg::ReminderMoreThan, "Need to recover more than just photos or documents?"),
    T(msg::ReminderSmartScanTypes, "The SmartScan supports these popular file types:"),
    T(msg::ReminderTypeList,
      "7z, ARJ, BMP, DOC, DOCX, GIF, JPEG, JPG, PDF, PNG, PPT, PPTX, RAR, TIF, TIFF, XLS, XLSX, ZIP, ZIPX"),
    T(msg::ReminderContinueClosing, "Continue Closing %0"),
    T(msg::PleaseWaitCaption, " Please wait ..."),
    T(msg::SendingBugReport, "Sending bug report to Velloran"),
    T(msg::Downloading, "Downloading..."),
    T(msg::Downloaded, "Downloaded: %s"),
    T(msg::AboutCaption, "%0 - ABOUT"),
    T(msg::Slogan, "A new life for your files"),
    T(msg::VersionText, "Version %s"),

    // Secure erase.
    T(msg::CleanDriveCaption, "CLEAN DRIVE"),
    T(msg::EraseAllOption, "Secure erase ALL data on selected drive"),
    T(msg::EraseFreeOption, "Secure erase FREE space on selected drive"),
    T(msg::ClustersProcessedOf, "</b> of <b>"),
    T(msg::ClustersProcessed, "</b> clusters processed"),
    T(msg::FinalizingCleanup, "Finalizing cleanup. Please wait ..."),
    T(msg::FinalizingStage, "Finalizing cleanup: Stage <b>"),
    T(msg::FinalizingStageEnd, "</b>. Please wait ..."),
    T(msg::PleaseSelectDriveEntry, "[Please select drive]"),
    T(msg::SystemDriveSuffix, " - System Drive"),
    T(msg::SystemDriveTitle, "System Drive"),
    T(msg::SystemDriveDisabled, "This feature is disabled for System Drives. Erasing all data on a System "
                                "Drive would remove the Windows Operating System from your computer."),
    T(msg::StartCleaning, "Start Cleaning"),
    T(msg::StopCleaning, "Stop Cleaning"),
    T(msg::CleanDriveBoxCaption, "Clean Drive"),
    T(msg::CancelEraseQuestion, "Do you want to cancel the secure erase?"),
    T(msg::SelectDriveToClean, "Please select drive to clean"),
    T(msg::SelectEraseOption, "Please select erase option (ALL or FREE)"),
    T(msg::ConfirmErase, "Are you sure you want to secure erase %s"),
    T(msg::ConfirmEraseAll, "ALL data on selected drive?"),
    T(msg::ConfirmEraseFree, "FREE space on selected drive?"),
    T(msg::CleanDriveNtOnly, "Clean Drive is supported on Windows NT platform only"),
    T(msg::UnableToReadWriteDrive, "Unable to read/write drive. Administrator rights may be required."),
    T(msg::AllDataErased, "All data on Drive %s has been securely erased."),
    T(msg::FreeSpaceCleaned, "The Free Space on Drive %s has been securely cleaned."),
    T(msg::CleaningComplete, "Drive Cleaning Complete"),
    T(msg::VolumeMountedRefused, "The volume is mounted at %s. Unmount it before erasing it."),
    T(msg::EraseFreeNeedsFileSystem, "Only FAT and NTFS volumes have free space to clean."),
    T(msg::SystemVolumeRefused,
      "This volume holds the running system or this program: erasing all its data is "
      "refused."),
    T(msg::ImageContainerRefused, "%s images cannot be erased; only raw images (and devices) can."),
    T(msg::FileSystemNeedsRepair, "The file system needs repair first: %s"),
    T(msg::VolumeNotShutDown, "The volume was not shut down cleanly. Repair it first (chkdsk on Windows, "
                              "or ntfsfix)."),
    T(msg::RecreateFailed, "The file system could not be created again: %s"),
    T(msg::VolumeInUse, "The volume is in use (%s). Stop what uses it before erasing it."),
    T(msg::EraseWriteFailed, "Writing to the volume failed"),

    // Update check.
    T(msg::UpdateAvailable, "%0 version %s is available"),
    T(msg::UpdateAvailableQuestion, "%0 version %s is available.\nDo you want to download and install it?"),
    T(msg::UpdateUnsigned,
      "The update %s was not installed: it comes without a valid signature. The download was deleted."),
    T(msg::UpdateBadSignature,
      "The update %s was not installed: its signature does not match the file. The download was deleted."),
    T(msg::UpdateSavedNotStarted,
      "The update was checked and saved as %s. Open it from there to install it."),
    T(msg::UpdateNoKey,
      "This build of %0 has no key to check updates with, so version %s was not downloaded."),
    T(msg::CrashCaption, "%0 - Problem report"),
    T(msg::CrashLastRun,
      "%0 closed unexpectedly the last time it ran. This report was saved (it holds no file names):"),
    T(msg::CrashCaught,
      "%0 ran into an error and kept running. This report was saved (it holds no file names):"),
    T(msg::CrashSendBox, "Send this report to Velloran"),
    T(msg::CrashCliNotice, "%0 stopped on a fatal error; a report was saved as %s\n"),
    T(msg::CrashReportSent, "The problem report was sent."),
    T(msg::CrashReportNotSent, "The problem report could not be sent (%s)."),

    // Content check of found files.
    T(msg::ContentColumn, "Content"),
    T(msg::ContentVerified, "Verified"),
    T(msg::ContentDamaged, "Damaged"),
    T(msg::ContentUnchecked, "Unchecked"),
    T(msg::HideDamagedFiles, "Hide damaged files"),
    T(msg::DamagedContentLog, "Damaged content: %s"),
    T(msg::DamageRowOf, " of %s"),
    T(msg::SignatureMissing, "It does not start as a %s file"),
    T(msg::JpegEndsAtRow, "JPEG ends at row %s"),
    T(msg::JpegCorruptAtRow, "JPEG data is corrupt at row %s"),
    T(msg::JpegEndsInScan, "JPEG ends in scan %s"),
    T(msg::JpegHeaderDamaged, "JPEG header is damaged"),
    T(msg::PngEndsAtRow, "PNG ends at row %s"),
    T(msg::PngCorruptAtRow, "PNG data is corrupt at row %s"),
    T(msg::PngHeaderDamaged, "PNG header is damaged"),
    T(msg::PngEndChunkMissing, "PNG ends before its end chunk"),
    T(msg::GifEndsEarly, "GIF ends before its trailer"),
    T(msg::BmpEndsAtRow, "BMP pixels end at row %s"),
    T(msg::TiffDataPastEnd, "TIFF image data lies past the end of the file"),
    T(msg::TiffDirectoryDamaged, "TIFF directory is damaged"),
    T(msg::EntryCrcMismatch, "CRC mismatch in %s"),
    T(msg::EntryCutShort, "%s is cut short"),
    T(msg::EntryUnreadable, "%s cannot be unpacked"),
    T(msg::ZipDirectoryDamaged, "ZIP central directory is damaged"),
    T(msg::SevenZipStartHeaderCrc, "7z start header CRC mismatch"),
    T(msg::SevenZipHeaderCrc, "7z header CRC mismatch"),
    T(msg::SevenZipHeaderMissing, "7z archive ends before its header"),
    T(msg::RarHeaderCrc, "RAR header CRC mismatch at byte %s"),
    T(msg::RarEndMissing, "RAR archive ends before its end block"),
    T(msg::PdfNoXref, "PDF has no cross-reference table"),
    T(msg::PdfObjectMisplaced, "PDF object %s is not where the cross-reference table says"),
    T(msg::PdfXrefUnreadable, "PDF cross-reference stream cannot be read"),

    // The desktop program on this platform.
    T(msg::FolderToScan, "Folder to scan: %s"),
    T(msg::FolderOnNoDrive, "%s is not inside a drive of the list, so it is not scanned. Mount its volume or "
                            "open its disk image, then name the folder again."),
    T(msg::ChooseTargetFolder, "Choose the folder for recovered files"),
    T(msg::FoundFilesList, "Found files"),
    T(msg::OpenFailed, "%s could not be opened: no program on this system opens it (xdg-open)."),
    T(msg::FilterDateHint, "Enter a day from 1980-01-01 on, as YYYY-MM-DD."),
    T(msg::PreviewPaneName, "Preview"),
    T(msg::LinkSaveScan, "SAVE SCAN"),
    T(msg::LinkOpenScan, "OPEN SCAN"),
    T(msg::SavedScanFiles, "Saved scans (*.dvscan)"),
    T(msg::SavingScan, "Saving the scan to %s"),
    T(msg::ScanSavedTo, "Scan saved to %s"),
    T(msg::ScanNotSaved, "The scan was not saved: %s"),
    T(msg::OpeningSavedScan, "Opening the saved scan %s"),
    T(msg::SavedScanOpened, "Saved scan opened: %s"),
    T(msg::SavedScanNotOpened, "The saved scan could not be opened: %s"),
    T(msg::SavedScanSkipped, "Entries of the saved scan skipped: %s"),
    T(msg::SavedSourceRefused,
      "Not read: %s. Its found files are listed only; nothing is previewed or recovered from a source that "
      "is not the one scanned (put the image back where it was, or open the scan with dorvane-cli "
      "--source)."),
    T(msg::NothingToSave, "There is no scan to save yet"),
    T(msg::SavedSourceWhere,
      "%s is no longer where it was scanned. Has it moved? Choose it where it is now; its contents must be "
      "the same."),
};

// Runs at compile time over the finished table. It returns false at the first adjacent pair that
// is not strictly rising, so a misplaced row and a duplicate entry number are both caught by the
// same test.
constexpr bool StrictlyAscending() {
    // Starts at index 1 so each row is compared with the one before it. Checking only neighbours
    // is enough: if every adjacent pair rises strictly, the whole sequence rises strictly by
    // transitivity. With a single row the loop never runs and the table counts as ordered.
    for (std::size_t i = 1; i < std::size(kTexts); ++i)
        if (kTexts[i - 1].entry >= kTexts[i].entry) return false;
    // Reached only when no pair broke the order, so every entry number in kTexts appears exactly
    // once.
    return true;
}
// Turns an ordering mistake into a build error carrying this message, instead of a lookup that
// silently returns an empty text for an entry that is actually present but out of place. Text
// relies on this assertion holding: std::lower_bound gives meaningless results on an unsorted
// range.
static_assert(StrictlyAscending(), "string table must be in ascending, unique entry order");
// Only the last row is tested because the assertion above already proves it holds the largest
// entry number; if it fits the bound, every earlier entry does too. Indexing size minus one is
// valid because the array has rows; a zero-length array could not be declared in the first place.
static_assert(kTexts[std::size(kTexts) - 1].entry <= 0xFFFF, "string-table entries are 16-bit");

// Names one built-in block of raw bytes by a text key. Unlike TextEntry it carries bytes rather
// than text, and it is looked up by key, not by number.
struct RawEntry {
    // Matched by exact, case-sensitive comparison in RawData; a key that differs only in letter
    // case is not found.
    std::string_view key;
    // Non-owning view of the resource bytes. No copy is made, so the bytes must live for as long
    // as the view is used; here they belong to kFileTypesXml.
    std::span<const std::uint8_t> bytes;
};

// Reinterprets the characters of `text` as unsigned bytes without copying them. The length is
// text.size(), so any terminating zero beyond the view is not part of the result. Because this
// function is not constexpr, the kRawData array built from it is filled in when the program starts
// rather than at compile time.
std::span<const std::uint8_t> AsBytes(std::string_view text) {
    // The cast from const char* to const std::uint8_t* is allowed for reading because unsigned
    // char, which uint8_t is on the usual platforms, may alias any object. Byte values above 127
    // come out as 128..255 instead of negative chars.
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Built-in raw-data resources.
const std::array<RawEntry, 1> kRawData{{{"#150", AsBytes(kFileTypesXml)}}};

} // namespace

// Looks up one entry by binary search over kTexts and returns its text unchanged, or an empty view
// when the number is absent. The result is a view into static storage, so callers may keep it
// without copying. An empty result is the only sign of "not found"; this matches the
// empty-means-missing convention that MessageLibrary uses for its own texts.
std::string_view StringTable::Text(int entry) {
    // Kept in a local variable because the same end pointer serves both as the search bound and as
    // the "not found" marker tested below.
    const auto* end = std::end(kTexts);
    // The comparator takes the table row first and the searched number second, which is the
    // argument order std::lower_bound uses; the search returns the first row whose entry is not
    // less than the one sought. Example with rows 5, 9 and 12: a search for 9 lands on row 9; a
    // search for 10 lands on row 12; a search for 13 runs past the last row and returns end.
    const auto* it = std::lower_bound(std::begin(kTexts), end, entry,
                                      [](const TextEntry& e, int n) { return e.entry < n; });
    // Both tests are needed. `end` means the number is larger than every row; a row with a
    // different entry means the number falls into a gap between two rows. Tracing the example
    // above, 10 lands on 12 and fails the equality test, while 13 fails the end test; both return
    // an empty view.
    if (it == end || it->entry != entry) return {};
    // Returns the stored view itself, so the caller receives the literal's characters with no
    // formatting, no trimming and no copy.
    return it->text;
}

// Returns the bytes of the built-in raw resource whose key equals `key`, or an empty span when
// none does. The search is a plain linear scan that stops at the first match, which is adequate
// because kRawData holds a single element.
std::span<const std::uint8_t> StringTable::RawData(std::string_view key) {
    // Compares whole keys as string_views, so a key must match in length and in every character; a
    // prefix or a key with different letter case does not count as a match.
    for (const RawEntry& e : kRawData)
        if (e.key == key) return e.bytes;
    // The empty span is the only "not found" signal; a caller cannot tell a missing key from a
    // resource whose bytes are empty, but the single resource here is built from kFileTypesXml.
    return {};
}

} // namespace dorvane
