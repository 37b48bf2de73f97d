#pragma once
// Names of every message, for Texts::Msg. Message m lives at string-table entry
// m + 10000; the negative ids address product entries directly (Msg reads entry |m|).
// The texts themselves are in StringTable.cpp. Numbers are grouped by subsystem and
// never change once published: add new messages in a free slot of their group.
//
// Conventions of the texts: "%s" is the one argument of Msg, "%0" the product name.
// A line built from several values keeps the quoted pieces as separate messages and
// the caller joins them (for example SectorCountInvalid + n + "||" + ...).

namespace dorvane::msg {

// Maps a message id to its string-table entry (m + 10000, or |m| for m < 0).
constexpr int TableEntry(int message) {
    return message >= 0 ? message + 10000 : -message;
}

// Product entries (read raw, no +10000).
constexpr int BuildTypeLabel = -1377; // label text of the build type
constexpr int BuildTypeShown = -1378; // "0" hides that label
constexpr int SiteText = -1400;
constexpr int ProductId = -1401;    // decimal number, sent to the update service
constexpr int RegistryName = -1402; // also the fallback product name
constexpr int ProductName = -1403;  // replaces "%0" in every message
constexpr int EditionCode = -1405;  // "2" in this build

// Scan driver and status log, 0..99. Block 0..15 is also string block 626.
constexpr int ScanDrive = 0;               // "Scan %s ..."
constexpr int EndScanDrive = 1;            // "End scan %s"
constexpr int EndScanDevice = 2;           // "End scan %s ..." (volume without a letter)
constexpr int ProcessInterrupted = 3;      // "Process interrupted"
constexpr int DriveIoError = 4;            // "ERROR: Drive I/O Error. Administrator rights may be required."
constexpr int NoDrivesToScan = 5;          // "No drives to scan"
constexpr int Optimizing = 6;              // "Optimizing..."
constexpr int BuildingList = 7;            // "Building list. Please wait ..."
constexpr int ApplicationStarted = 8;      // "Application was started at %s"
constexpr int DriveConnected = 9;          // "Drive connected: %s"
constexpr int DriveRemoved = 10;           // "Drive removed: %s"
constexpr int NewDeviceQuestion = 11;      // "A new Mass Storage Device has been detected. ..."
constexpr int NewDeviceCaption = 12;       // "New Storage Device"
constexpr int ExitDuringScan = 13;         // "This will cancel the file scan. Are you sure wish to exit %0?"
constexpr int ExitDuringRecovery = 14;     // "This will cancel the recovery process. ... exit %0?"
constexpr int CancelOperationCaption = 15; // "Cancel Operation"
constexpr int BalloonNotFound = 16;        // "Did not find the file(s) you were searching for?"
constexpr int BalloonUseSmartOrDeep = 17;  // "If you are looking for images, ... use the DeepScan."
constexpr int BalloonCheckFilter = 18;     // "If you are using the scan filter, ..."
constexpr int BalloonEnableDeepScan = 19;  // "Check filter settings or enable the DeepScan engine."
constexpr int BalloonTuneDeepScan = 20;    // "Check filter settings or fine tune the DeepScan engine."
constexpr int BalloonTrySmartScan = 21;    // "You can also enable the SmartScan and try again."
constexpr int BalloonEnableSmartScan = 22; // "Check filter settings or enable the SmartScan engine."
constexpr int ScanModeNotAvailable = 23;   // scan mode this build does not have yet
constexpr int ScanComplete = 35;           // " Scan Complete. Files with potentially recoverable content: %s"

// Buttons shared by several dialogs.
constexpr int ButtonOk = 90;     // "OK"
constexpr int ButtonCancel = 91; // "Cancel"
constexpr int ButtonClose = 92;  // "Close"
constexpr int ButtonFinish = 93; // "Finish"

// Recovery, 100..149. Result codes 0..15 have their log lines here.
constexpr int RestoredSuccessfully = 100;      // "Restored successfully: %s"
constexpr int RecoveryInterrupted = 101;       // "Process interrupted: %s"
constexpr int CannotLoadMft = 102;             // "Cannot load MFT"
constexpr int UnableToWrite = 103;             // "Unable to write to "%s". Disk full?"
constexpr int ErrorWithText = 104;             // "Error: %s"
constexpr int UnsupportedFileSystem = 105;     // "Unsupported File System"
constexpr int ReadError = 106;                 // "Read Error"
constexpr int CannotRestoreEncrypted = 107;    // "Cannot restore encrypted file: %s"
constexpr int DiskOpenError = 108;             // "Disk open error"
constexpr int FileRecordNotFound = 109;        // "File record not found: %s"
constexpr int FileDataNotFound = 110;          // "File data not found: %s"
constexpr int FileRecordBroken = 111;          // "File record broken: %s"
constexpr int CompressedFileCorrupted = 112;   // "The compressed file is corrupted: %s"
constexpr int CannotLoadNtdll = 113;           // "Cannot load ntdll module"
constexpr int DecompressionNotSupported = 114; // "File decompression is not supported: %s"
constexpr int CorruptedFile = 115;             // "Corrupted file: %s"
constexpr int SpecifyDestination = 116;        // "Please specify destination path"
constexpr int SameDiskWarning = 117;           // "We STRONGLY recommend restoring files ... continue?"
constexpr int PossibleDataLoss = 118;          // "Possible Data Loss"
constexpr int SelectFilesToRecover = 119;      // "Please select the files you want to recover."
constexpr int NoFileSelected = 120;            // "No file selected"
constexpr int StartUndelete = 121;             // "Start undelete"
constexpr int UndeleteInterrupted = 122;       // "Undelete process interrupted"
constexpr int EndUndelete = 123;               // "End undelete"
constexpr int CreatePathQuestion = 124;        // "The path specified does not exist. ..."
constexpr int CreatePathFailed = 125;          // "Failed to create the directory structure."
constexpr int BirthTimeNotRestored = 126;      // Linux cannot set a creation time; logged once per run
constexpr int EfsRawSaved = 127;        // our wording: encrypted file kept as its raw stream (%s: path)
constexpr int EfsRawSavedCount = 128;   // our wording: the summary's count of such files (%s)
constexpr int TargetInSource = 129;     // our wording: target refused, it lies in a source (%s: why)
constexpr int DriveNoLongerThere = 140; // our wording: the drive's medium changed or left (%s: it)
constexpr int UnknownException = 141;   // our wording: a failure that carries no text

// Catalogue: condition words, sizes, list columns, 150..199.
constexpr int ConditionExcellent = 150;   // "Excellent"
constexpr int ConditionGood = 151;        // "Good"
constexpr int ConditionFair = 152;        // "Fair"
constexpr int ConditionPoor = 153;        // "Poor"
constexpr int ConditionOverwritten = 154; // "Overwritten"
constexpr int ConditionError = 155;       // "Error"
constexpr int ConditionCompressed = 156;  // "Compressed"
constexpr int ConditionEncrypted = 157;   // "Encrypted"
constexpr int ConditionUnknown = 158;     // "Unknown"
constexpr int SizeBytes = 159;            // " b"
constexpr int SizeKb = 160;               // " Kb"
constexpr int SizeMb = 161;               // " Mb"
constexpr int TotalFileSize = 162;        // "Total file size: <b>%s</b>"
constexpr int ColumnFilename = 163;       // "Filename"
constexpr int ColumnPath = 164;           // "Path"
constexpr int ColumnStatus = 165;         // "Status"
constexpr int ColumnSize = 166;           // "Size"
constexpr int ColumnCreated = 167;        // "Date Created"
constexpr int ColumnModified = 168;       // "Date Modified"

// Volume access, 200..249.
constexpr int OpenDiskError = 200;        // "Open disk error"
constexpr int ReadErrorReadCount = 201;   // "Read Error: ReadCount = "
constexpr int ReadErrorResult = 202;      // " Result = "
constexpr int UnableToReadDrive = 203;    // " Unable to read drive. Administrator rights may be required."
constexpr int SectorPerClusterZero = 204; // " Sector Per Cluster - Zero"
constexpr int SectorCountInvalid = 205;   // "Sector count invalid: "
constexpr int StartSectorInvalid = 206;   // "Start Sector invalid: "
constexpr int EndSectorInvalid = 207;     // "End Sector invalid: "
constexpr int StartOffsetError = 208;     // "Start Offset Error"
constexpr int CaptionUnassigned = 209;    // "Unassigned"
constexpr int CaptionUnmounted = 210;     // "Unmounted"
constexpr int CaptionUnallocated = 211;   // "Unallocated"
constexpr int BackupBootSector = 212;     // our wording: sector 0 damaged, the backup copy used (%s: offset)

// NTFS analysis and encrypted files, 250..299.
constexpr int ReadFileRecordError = 250; // "ReadFileRecord Error"
constexpr int MftBitmapError = 251;      // "Error in MFT AttributeBitmap"
constexpr int CannotReadBitmap = 252;    // "Cannot read $Bitmap"
constexpr int Analyzing = 253;           // "Analyzing..."
constexpr int DeletedFolder = 254;       // "Deleted %s" (folder named by its id)
constexpr int PathError = 255;           // "Error" (path of a record whose ancestor is unreadable)
constexpr int EfsNoWorkspace = 256;      // "Please specify EFS recovery workspace drive in "Settings" window"
constexpr int NoClusterBitmap = 257;     // our wording: scanning on without $Bitmap, ratings Unknown
constexpr int MftFromMirror = 258;       // our wording: MFT record 0 damaged, read from $MFTMirr

// Cluster-by-cluster scan and FAT analysis, 300..349.
constexpr int RawScanNtOnly = 300;        // "Unsupported feature. RawScan is available on NT platforms only."
constexpr int UsingDeepScanEngine = 301;  // "Using DeepScan engine."
constexpr int UsingRawScanEngine = 302;   // "Using RawScan engine."
constexpr int BuildingVirtualFs = 303;    // "Building virtual filesystem ..."
constexpr int TotalScanTime = 304;        // "Total scan time:"
constexpr int TimeMinutes = 305;          // " min "
constexpr int TimeSeconds = 306;          // " sec"
constexpr int FatBpbFailed = 307;         // "FAT/FAT32 BPB verification failed. ..."
constexpr int AnalyzingFat32Tables = 308; // "Analyzing FAT32 table(s)..."
constexpr int BeginSurfaceScan = 309;     // "Begin surface scan ..."

// SmartScan, 350..399.
constexpr int SmartScanNtOnly = 350;   // "Unsupported feature: SmartScan is available on NT platforms only."
constexpr int UsingSmartScan = 351;    // "Using SmartScan: %s"
constexpr int StartingDetection = 352; // "Starting detection..."
constexpr int FilesDetected = 353;     // "%s files detected"
constexpr int AnalyzingFileStructure = 354;     // "Analyzing file structure. Please be patient ..."
constexpr int MaskMixed = 355;                  // "Mixed file types"
constexpr int AllSupportedFileTypes = 356;      // "All Supported File Types"
constexpr int AllSupportedImageTypes = 357;     // "All Supported Image Types"
constexpr int AllSupportedArchiveTypes = 358;   // "All Supported Archive Types"
constexpr int AllSupportedMsOfficeDocs = 359;   // "All Supported MS Office Documents"
constexpr int AllOtherSupportedDocs = 360;      // "All Other Supported Documents"
constexpr int AllSupportedOpenOfficeDocs = 361; // "All Supported Open Office Documents"
// Detector type names: SmartTypeBase + type id (1..19).
constexpr int SmartTypeBase = 370;
constexpr int SmartTypeJpeg = 371; // "JPEG/JPG images"
constexpr int SmartTypeBmp = 372;  // "BMP images"
constexpr int SmartTypePng = 373;  // "PNG images"
constexpr int SmartTypeGif = 374;  // "GIF images"
constexpr int SmartTypeTif = 375;  // "TIF images (partial support)"
constexpr int SmartTypeDoc = 376;  // "MS Word documents"
constexpr int SmartTypeXls = 377;  // "MS Excel files"
constexpr int SmartTypePpt = 378;  // "MS PowerPoint presentations"
constexpr int SmartTypeDocx = 379; // "MS Word 2007+ documents"
constexpr int SmartTypeXlsx = 380; // "MS Excel 2007+ files"
constexpr int SmartTypePptx = 381; // "MS PowerPoint 2007+ presentations"
constexpr int SmartTypeOdt = 382;  // "OpenOffice document"
constexpr int SmartTypeOds = 383;  // "OpenOffice spreadsheet"
constexpr int SmartTypeOdp = 384;  // "OpenOffice presentations"
constexpr int SmartTypeZip = 385;  // "ZIP/ZIPX archives"
constexpr int SmartTypeArj = 386;  // "ARJ archives"
constexpr int SmartTypeRar = 387;  // "RAR archives"
constexpr int SmartType7z = 388;   // "7z archives"
constexpr int SmartTypePdf = 389;  // "PDF documents"

// Main window, drive/folder trees and file list, 400..499.
constexpr int WindowTitle = 400;        // "%0 by Velloran"
constexpr int Step1 = 401;              // "Step 1"
constexpr int Step2 = 402;              // "Step 2"
constexpr int StartScan = 403;          // "Start Scan"
constexpr int StopScan = 404;           // "Stop Scan"
constexpr int RecoverFile = 405;        // "Recover File"
constexpr int Stop = 406;               // "Stop"
constexpr int LinkWizard = 407;         // "WIZARD"
constexpr int LinkFilter = 408;         // "FILTER"
constexpr int LinkFilterOn = 409;       // "FILTER ON"
constexpr int LinkSettings = 410;       // "SETTINGS"
constexpr int LinkUpdate = 411;         // "UPDATE"
constexpr int LinkAbout = 412;          // "ABOUT"
constexpr int LinkHelp = 413;           // "HELP"
constexpr int LinkCleanDrive = 414;     // "CLEAN DRIVE"
constexpr int PanelDrives = 415;        // "Drives"
constexpr int PanelTypes = 416;         // "Types"
constexpr int PanelFolders = 417;       // "Folders"
constexpr int RecoverSelectedTo = 418;  // "Recover selected file(s) to:"
constexpr int OpenFolder = 419;         // "&Open..."
constexpr int LogHeader = 420;          // "Status"
constexpr int ProgressLabel = 421;      // "Progress"
constexpr int MyComputer = 422;         // "My Computer"
constexpr int UndeleteSelected = 423;   // "Undelete selected"
constexpr int RestoreSelected = 424;    // "Restore Selected"
constexpr int ReadFirstSector = 425;    // "Read 1st Sector"
constexpr int RefreshList = 426;        // "Refresh List"
constexpr int SelectAllDrives = 427;    // "Select All Drives"
constexpr int UnselectAllDrives = 428;  // "Unselect All Drives"
constexpr int ReverseSelection = 429;   // "Reverse Selection"
constexpr int SelectFolder = 430;       // "Select this entire folder"
constexpr int UnselectFolder = 431;     // "Unselect this entire folder"
constexpr int FolderTreeHint = 432;     // "Right click to Select/Unselect this entire folder"
constexpr int SelectAllFiles = 433;     // "Select All Files"
constexpr int UnselectAllFiles = 434;   // "Unselect All Files"
constexpr int ChangeFileName = 435;     // "Change file name"
constexpr int EnterNewName = 436;       // "Enter NEW name:"
constexpr int EnableHexPreview = 437;   // "Enable HEX Preview"
constexpr int BootSectorFileName = 438; // "boot sector - drive %s.bin"
constexpr int BootSectorFilter = 439;   // "Binary file (*.bin)|*.bin|Hex Dump (*.txt)|*.txt"
constexpr int DriveSizeGb = 440;        // " (%f GB)": the caller puts the size with two decimals for "%f"
constexpr int DriveSizeMb = 441;        // " (%f MB)"
constexpr int NoDeviceRights = 442;     // "No drive of this computer can be read without ..."
constexpr int RestartAsAdmin = 443;     // "Start %0 again with administrator rights?"
constexpr int AdminRightsCaption = 444; // "Administrator Rights"

// Preview and photo metadata, 500..549. PreviewResultBase + result code 1..5.
constexpr int GeneratingPreview = 500; // "Generating preview; please wait..."
constexpr int PreviewResultBase = 500;
constexpr int PreviewEmpty = 501;       // "Empty file"
constexpr int PreviewTooLarge = 502;    // "File too large to be previewed"
constexpr int PreviewReadError = 503;   // "Read Error"
constexpr int PreviewInvalidData = 504; // "Invalid or corrupt data"
constexpr int PreviewNoPreviewer = 505; // "No previewer available for this file"
constexpr int DetectedFormat = 506;     // "Detected format: %s"
constexpr int ImageDimensions = 507;    // "Image Dimensions: %s"
constexpr int PhotoDescription = 508;   // "Description: %s"
constexpr int PhotoDate = 509;          // "Date: %s"
constexpr int PhotoCamera = 510;        // "Camera: %s"
constexpr int CorruptedImage = 511;     // "Corrupted %s image"
constexpr int FormatThumbnail = 512;    // "Thumbnail"
constexpr int OleError = 513;           // "OLE Error "

// Filter dialog, 550..599.
constexpr int FilterCaption = 550;         // "%0 -  Filter"
constexpr int FilterNamePart = 551;        // "All or part of the file name:"
constexpr int FilterDateQuestion = 552;    // "When was it modified?"
constexpr int FilterModifiedDate = 553;    // "Modified Date"
constexpr int FilterCreatedDate = 554;     // "Created Date"
constexpr int FilterFrom = 555;            // "From"
constexpr int FilterTo = 556;              // "To"
constexpr int FilterSizeQuestion = 557;    // "What size is it?"
constexpr int FilterAtLeast = 558;         // "at least"
constexpr int FilterAtMost = 559;          // "at most"
constexpr int FilterKb = 560;              // "Kb"
constexpr int FilterHideOverwritten = 561; // "Hide overwritten files"
constexpr int FilterHideTemporary = 562;   // "Hide temporary files"
constexpr int FilterSet = 563;             // "Set Filter"
constexpr int FilterClear = 564;           // "Clear Filter"

// Settings dialog, 600..699. SettingsTypeBoxBase + type bit (1..19) for the type boxes.
constexpr int SettingsCaption = 600;           // "%0 - Settings"
constexpr int PageGeneral = 601;               // "General"
constexpr int OptCheckUpdates = 602;           // "Check for product updates"
constexpr int UpdateWeekly = 603;              // "Weekly"
constexpr int UpdateTwoWeeks = 604;            // "Two-weeks"
constexpr int UpdateMonthly = 605;             // "Monthly"
constexpr int OptSendBugReports = 606;         // "Send bug reports to Velloran"
constexpr int HintSendBugReports = 607;        // "Help us to make our products better!"
constexpr int OptDisableExitPopup = 608;       // "Disable scan popup on program exit"
constexpr int OptLaunchWizard = 609;           // "Launch Wizard at program startup"
constexpr int OptKeepFolders = 610;            // "Keep folder structure"
constexpr int OptRestoreTimestamps = 611;      // "Restore original file timestamps"
constexpr int OptFatOptimization = 612;        // "Enable FAT optimization"
constexpr int OptCheckFileType = 613;          // "Check file Type/Header information (takes a long time)"
constexpr int OptZeroSizedFiles = 614;         // "Detect zero-sized files"
constexpr int OptEnableEfs = 615;              // "Enable EFS restore feature*"
constexpr int OptEfsWorkspace = 616;           // "*Use selected drive as workspace ... CAN BE LOST !!!"
constexpr int OptEnableDeepScan = 617;         // "Enable DeepScan"
constexpr int TuneQuality = 618;               // "Quality"
constexpr int TuneSpeed = 619;                 // "Speed"
constexpr int TuneGroup = 620;                 // " DeepScan Engine Tuning "
constexpr int OptRawScan = 621;                // "Ignore current filesystem (RawScan)"
constexpr int OptDetectExisting = 622;         // "Detect existing files"
constexpr int HintDetectExisting = 623;        // "Detection of non-deleted files is very useful ..."
constexpr int OptEnableSmartScan = 624;        // "Enable SmartScan"
constexpr int OptSmartDetectExisting = 625;    // "Detect existing files (slow)"
constexpr int SelectByCategory = 626;          // "Select By Category:"
constexpr int SelectByType = 627;              // "Select By Individual File Types:"
constexpr int GroupPictures = 628;             // "Pictures (photos, images, etc)"
constexpr int GroupMsOffice = 629;             // "MS Office documents, worksheets, presentations"
constexpr int GroupOpenOffice = 630;           // "OpenOffice documents, worksheets, presentations"
constexpr int GroupArchives = 631;             // "Archives (compressed files, compressed folders, etc)"
constexpr int GroupOtherDocuments = 632;       // "Other documents (Portable Document Format)"
constexpr int AllSupportedOpenOfficeBox = 633; // "All Supported OpenOffice Documents"
constexpr int HintArchiveTypes = 634;          // "Supported archive types: 7z, ARJ, RAR, ZIP/ZIPX"
constexpr int HintImageTypes =
    635; // "Supported Formats: BMP, GIF, JPEG/JPG, PNG, TIF/TIFF (partial support)"
constexpr int HintMsOfficeTypes = 636;    // "Supported types: DOC/DOCX, PPT/PPTX, XLS/XLSX"
constexpr int HintOpenOfficeTypes = 637;  // "Supported types: ODT, ODS, ODP"
constexpr int HintOtherTypes = 638;       // "Supported types: PDF"
constexpr int TestLink = 639;             // "Test ..."
constexpr int BugReportTest = 640;        // "%0 bug reporting system test!"
constexpr int UsingSmartScanMode = 641;   // "Using: SmartScan"
constexpr int UsingDefaultScanMode = 642; // "Using: DefaultScan"
constexpr int UsingRawScanMode = 643;     // "Using: RawScan"
constexpr int UsingDeepScanMode = 644;    // "Using: DeepScan"
constexpr int DeepScanBalloon = 645;      // "A deep scan will analyze your drive ..." ("<br>" breaks)
constexpr int SmartScanBalloon = 646;     // "The SmartScan will analyze your drive sector by sector ..."
constexpr int SettingsTypeBoxBase = 650;
constexpr int BoxJpg = 651;  // "JPG images"
constexpr int BoxBmp = 652;  // "BMP images"
constexpr int BoxPng = 653;  // "PNG images"
constexpr int BoxGif = 654;  // "GIF images"
constexpr int BoxTif = 655;  // "TIF images"
constexpr int BoxDoc = 656;  // "MS Word 97-2003 Documents"
constexpr int BoxXls = 657;  // "MS Excel 97-2003 Worksheets"
constexpr int BoxPpt = 658;  // "MS PowerPoint 97-2003 Presentations"
constexpr int BoxDocx = 659; // "MS Word 2007+ Documents"
constexpr int BoxXlsx = 660; // "MS Excel 2007+ Worksheets"
constexpr int BoxPptx = 661; // "MS PowerPoint 2007+ Presentations"
constexpr int BoxOdt = 662;  // "OpenOffice Text Documents"
constexpr int BoxOds = 663;  // "OpenOffice Spreadsheets"
constexpr int BoxOdp = 664;  // "OpenOffice Presentations"
constexpr int BoxZip = 665;  // "ZIP/ZIPX archives"
constexpr int BoxArj = 666;  // "ARJ archives"
constexpr int BoxRar = 667;  // "RAR archives"
constexpr int Box7z = 668;   // "7z archives"
constexpr int BoxPdf = 669;  // "Portable Document Format"

// Scan wizard, 700..799. ScanModeNameBase / ScanModeTextBase + scan-mode code 0..3.
constexpr int WizardWelcome = 700;        // "Welcome to the %0 Wizard"
constexpr int WizardDontDisplay = 701;    // "Don't display this Wizard on startup"
constexpr int WizardReasonQuestion = 702; // "What happened to the lost files?"
constexpr int ReasonDeleted = 703;        // "My files were accidentally deleted"
constexpr int ReasonFormatted = 704;      // "My drive was accidentally formatted"
constexpr int ReasonDamaged = 705;        // "One or more partitions on my harddisk were ..."
constexpr int ReasonUnknown = 706;        // "I don't know (other reason)"
constexpr int WizardFormatQuestion = 707; // "How did you format your drive?"
constexpr int FormatSameFs = 708;         // "Formatted using existing filesystem (FAT->FAT, NTFS->NTFS)"
constexpr int FormatChangedFs = 709;      // "Formatted using different filesystem (FAT->NTFS, NTFS->FAT)"
constexpr int FormatUnknown = 710;        // "I don't know (other)"
constexpr int WizardDataQuestion = 711;   // "What type of files do you want to recover?"
constexpr int DataPictures = 712;         // "Just my pictures (photos, images, etc)"
constexpr int DataMsOffice = 713;         // "Just my MS Office documents, worksheets, presentations"
constexpr int DataOpenOffice = 714;       // "Just my OpenOffice documents, worksheets, presentations"
constexpr int DataOtherDocuments = 715;   // "Just my other documents (Portable Document Format)"
constexpr int DataArchives = 716;         // "Just my archives (compressed files, compressed folders, etc)"
constexpr int DataAll = 717;              // "All available file types"
constexpr int WizardPerformanceQuestion = 718; // "Scan performance tuning"
constexpr int PerfLetterA = 719;               // "( A )"
constexpr int PerfLetterB = 720;               // "( B )"
constexpr int PerfLetterC = 721;               // "( C )"
constexpr int PerfSpeed = 722;                 // "Optimize for the fastest scan"
constexpr int PerfQuality = 723;            // "Optimize for scan quality (the longest, most in depth scan)"
constexpr int PerfBalanced = 724;           // "Balanced (combination of A and B)"
constexpr int WizardSelectDrives = 725;     // "Select the drives to scan"
constexpr int WizardFoldersToScan = 726;    // "Folders to be scanned"
constexpr int WizardSelectDrivesHelp = 727; // explanation under the drive tree (our wording)
constexpr int WizardReady = 728;            // "Ready to go!"
constexpr int WizardChosenSettings = 729;   // "Based upon your selections we have chosen ..."
constexpr int WizardBestChoice = 730;       // "Best Choice: "
constexpr int WizardGoodChoice = 731;       // "Good Choice: "
constexpr int WizardReviewAndFinish = 732;  // closing line of the finish page (our wording)
constexpr int WizardNext = 733;             // "Next >>"
constexpr int WizardBack = 734;             // "<< Back"
constexpr int WizardHeader = 735;           // "This Wizard will help you configure the scan ..."
constexpr int ScanModeNameBase = 740;
constexpr int ScanNameDefault = 740; // "Default Scan"
constexpr int ScanNameDeep = 741;    // "DeepScan" (also the settings page and balloon title)
constexpr int ScanNameRaw = 742;     // "RawScan"
constexpr int ScanNameSmart = 743;   // "SmartScan" (also the settings page and balloon title)
constexpr int ScanModeTextBase = 745;
constexpr int ScanTextDefault = 745; // "The Default Scan utilizes our fastest scan technology. ..."
constexpr int ScanTextDeep = 746;    // "The DeepScan will analyze your drive cluster by cluster ..."
constexpr int ScanTextRaw = 747;     // "The RawScan will analyze your drive cluster by cluster ..."
constexpr int ScanTextSmart = 748;   // "The SmartScan technology will optimize ..."

// Summaries, exit reminder, progress window, splash, 800..899.
constexpr int WeHaveFound = 800;          // "We have found"
constexpr int DeletedFileOne = 801;       // "deleted file"
constexpr int DeletedFileMany = 802;      // "deleted files"
constexpr int ScanSummaryInfo = 803;      // "Successfully found <b>$TOTAL$</b> files. ..."
constexpr int SummaryNext = 804;          // "NEXT:"
constexpr int SummarySelectFiles = 805;   // "Select the files you want to recover."
constexpr int SelectYourFiles = 806;      // "Select Your Files"
constexpr int ClickToContinue = 807;      // "Click to continue"
constexpr int WeHaveRecovered = 808;      // "We have recovered"
constexpr int SelectedFileOne = 809;      // "selected file"
constexpr int SelectedFileMany = 810;     // "selected files"
constexpr int RecoverySummaryInfo = 811;  // "Click the <b>"%s"</b> button to open ..." (%s: ViewYourFilesNow)
constexpr int ViewYourFilesNow = 812;     // "View Your Files Now!"
constexpr int ReminderUnableToFind = 820; // "UNABLE TO FIND YOUR FILE?"
constexpr int ReminderRunA = 821;         // "You might need to run a"
constexpr int ReminderDeeper = 822;       // "DEEPER"
constexpr int ReminderScanLonger = 823;   // "scan, which will take a little longer."
constexpr int ReminderPhotosOrDocs = 824; // "Looking to Recover Photos or Documents?"
constexpr int ReminderTrySmartScan = 825; // "Try the $PRODUCT <B>SmartScan</B> Feature."
constexpr int ReminderSmartScanFinds = 826;  // "The <B>SmartScan</B> <I>WILL</I> find most of them!"
constexpr int ReminderStartSmartScan = 827;  // "Start SmartScan"
constexpr int ReminderOtherFiles = 828;      // "Looking to Recover Other Files?"
constexpr int ReminderTryDeepScan = 829;     // "Try the $PRODUCT <B>DeepScan</B> Feature."
constexpr int ReminderDeepScanFinds = 830;   // "The <B>DeepScan</B> <I>WILL</I> recover most files!"
constexpr int ReminderStartDeepScan = 831;   // "Start DeepScan"
constexpr int ReminderMoreThan = 832;        // "Need to recover more than just photos or documents?"
constexpr int ReminderSmartScanTypes = 833;  // "The SmartScan supports these popular file types:"
constexpr int ReminderTypeList = 834;        // "7z, ARJ, BMP, DOC, ..."
constexpr int ReminderContinueClosing = 835; // "Continue Closing %0"
constexpr int PleaseWaitCaption = 840;       // " Please wait ..."
constexpr int SendingBugReport = 841;        // "Sending bug report to Velloran"
constexpr int Downloading = 842;             // "Downloading..."
constexpr int Downloaded = 843;              // "Downloaded: %s"
constexpr int AboutCaption = 850;            // "%0 - ABOUT"
constexpr int Slogan = 851;                  // "A new life for your files"
constexpr int VersionText = 852;             // "Version %s"

// Secure erase, 900..999.
constexpr int CleanDriveCaption = 900;      // "CLEAN DRIVE"
constexpr int EraseAllOption = 901;         // "Secure erase ALL data on selected drive"
constexpr int EraseFreeOption = 902;        // "Secure erase FREE space on selected drive"
constexpr int ClustersProcessedOf = 903;    // "</b> of <b>"
constexpr int ClustersProcessed = 904;      // "</b> clusters processed"
constexpr int FinalizingCleanup = 905;      // "Finalizing cleanup. Please wait ..."
constexpr int FinalizingStage = 906;        // "Finalizing cleanup: Stage <b>"
constexpr int FinalizingStageEnd = 907;     // "</b>. Please wait ..."
constexpr int PleaseSelectDriveEntry = 908; // "[Please select drive]"
constexpr int SystemDriveSuffix = 909;      // " - System Drive"
constexpr int SystemDriveTitle = 910;       // "System Drive"
constexpr int SystemDriveDisabled = 911;    // "This feature is disabled for System Drives. ..."
constexpr int StartCleaning = 912;          // "Start Cleaning"
constexpr int StopCleaning = 913;           // "Stop Cleaning"
constexpr int CleanDriveBoxCaption = 914;   // "Clean Drive"
constexpr int CancelEraseQuestion = 915;    // "Do you want to cancel the secure erase?"
constexpr int SelectDriveToClean = 916;     // "Please select drive to clean"
constexpr int SelectEraseOption = 917;      // "Please select erase option (ALL or FREE)"
constexpr int ConfirmErase = 918;           // "Are you sure you want to secure erase %s"
constexpr int ConfirmEraseAll = 919;        // "ALL data on selected drive?"
constexpr int ConfirmEraseFree = 920;       // "FREE space on selected drive?"
constexpr int CleanDriveNtOnly = 921;       // "Clean Drive is supported on Windows NT platform only"
constexpr int UnableToReadWriteDrive =
    922;                              // "Unable to read/write drive. Administrator rights may be required."
constexpr int AllDataErased = 923;    // "All data on Drive %s has been securely erased."
constexpr int FreeSpaceCleaned = 924; // "The Free Space on Drive %s has been securely cleaned."
constexpr int CleaningComplete = 925; // "Drive Cleaning Complete"
constexpr int VolumeMountedRefused = 926; // our wording: erase refused while mounted (%s: mount point)
// Our wording for the checks and steps of erasing on this platform.
constexpr int EraseFreeNeedsFileSystem = 927; // "Only FAT and NTFS volumes have free space to clean."
constexpr int SystemVolumeRefused = 928;      // "This volume holds the running system ... refused."
constexpr int ImageContainerRefused = 929;    // "%s images cannot be erased ..." (%s: container kind)
constexpr int FileSystemNeedsRepair = 930;    // "The file system needs repair first: %s"
constexpr int VolumeNotShutDown = 931;        // "The volume was not shut down cleanly ..."
constexpr int RecreateFailed = 932;           // "The file system could not be created again: %s"
constexpr int VolumeInUse = 933;              // "The volume is in use (%s). ..."
constexpr int EraseWriteFailed = 934;         // "Writing to the volume failed" (then the system's text)

// Update check, 1000..1049.
constexpr int UpdateAvailable = 1000;         // "%0 version %s is available"
constexpr int UpdateAvailableQuestion = 1001; // "%0 version %s is available.\nDo you want to download ..."
constexpr int UpdateUnsigned = 1002;          // our wording: download without a signature, deleted
constexpr int UpdateBadSignature = 1003;      // our wording: signature does not hold, deleted
constexpr int UpdateSavedNotStarted = 1004;   // our wording: verified, saved, not started (%s: file)
constexpr int UpdateNoKey = 1005;             // our wording: this build cannot verify updates

// Crash reports, 1050..1069 (our wording).
constexpr int CrashCaption = 1050;       // "%0 - Problem report"
constexpr int CrashLastRun = 1051;       // "%0 closed unexpectedly the last time it ran. ..."
constexpr int CrashCaught = 1052;        // "%0 ran into an error and saved a report ..."
constexpr int CrashSendBox = 1053;       // "Send this report to Velloran"
constexpr int CrashCliNotice = 1054;     // "%0 stopped on a fatal error; its report is %s"
constexpr int CrashReportSent = 1055;    // "The problem report was sent."
constexpr int CrashReportNotSent = 1056; // "The problem report could not be sent (%s)."

} // namespace dorvane::msg
