/*
 * Holds the built-in file-type table as one XML text compiled into the program. The text has two
 * kinds of top-level element. Category elements each list, by name and in order, the type groups
 * shown under them. Group elements each carry a name, an imageindex number and one file element
 * per extension. Every group named inside a category also appears as a group element below, with
 * the name spelled identically, so renaming a group means changing both places. Many groups, such
 * as AutoCAD Drawing, Font and Application, belong to no category.
 */
#pragma once
// The built-in file-type table (raw-data resource 150): type groups by extension and
// the categories of the File Types tree. A translation file may replace it.

#include <string_view>

namespace dorvane {

// inline constexpr gives one definition shared by every translation unit that includes this
// header, and the string_view refers to the literal in place without copying it. The raw-string
// delimiter xml lets the text hold double quotes unescaped, so the text must never contain )xml"
// or the literal would end early. Extensions are upper case and keep their leading dot, for
// example .JPG and .JPEG in one group. One extension can sit in more than one group: .WKS is
// listed under both Lotus 123 and MS Works 4 Database. The imageindex values rise through the file
// but skip 65 and 68.
inline constexpr std::string_view kFileTypesXml = R"xml(<?xml version="1.0" encoding="UTF-8"?>
<filetypes>
  <!-- Categories of the File Types tree: the type groups each one shows, in order. -->
  <category name="Archives">
    <group name="7-Zip archives"/>
    <group name="ARJ archives"/>
    <group name="Cabinet compression"/>
    <group name="GZIP compression"/>
    <group name="LZH compression"/>
    <group name="RAR compression"/>
    <group name="TAR archive"/>
    <group name="ZIP/ZIPX compression"/>
  </category>
  <category name="Documents">
    <group name="Help"/>
    <group name="HTML Documents"/>
    <group name="Lotus 123"/>
    <group name="Lotus WordPro"/>
    <group name="MS Excel WorkSheet"/>
    <group name="MS Word Document"/>
    <group name="MS Write/WordPad"/>
    <group name="OpenOffice Document"/>
    <group name="OpenOffice Spreadsheet"/>
    <group name="OpenOffice Presentation"/>
    <group name="PDF Document"/>
    <group name="Text Documents"/>
    <group name="WordPerfect 6 and 7"/>
    <group name="WordPerfect Documents and Graphics v8"/>
    <group name="XML Documents"/>
    <group name="MS PowerPoint Presentation"/>
  </category>
  <category name="Movies and Videos">
    <group name="ASF,WMA,WMV Multimedia"/>
    <group name="AVI Multimedia"/>
    <group name="Quicktime MOV Multimedia"/>
    <group name="MPEG Multimedia"/>
  </category>
  <category name="Photos and Images">
    <group name="Bitmap"/>
    <group name="GIF graphics"/>
    <group name="JPEG Standard Graphics"/>
    <group name="PNG Graphics"/>
    <group name="TIFF Graphics"/>
  </category>
  <category name="Music and Audio">
    <group name="Audio Interchange"/>
    <group name="MP3 Music"/>
    <group name="Musical Instrument Digital Interface"/>
    <group name="RealAudio"/>
    <group name="WAVE Multimedia"/>
  </category>
  <!-- Type groups: the extensions of each and its icon number. -->
  <group name="AutoCAD Drawing" imageindex="1">
    <file extension=".DWG"/>
  </group>
  <group name="AutoCAD DX" imageindex="2">
    <file extension=".DXF"/>
  </group>
  <group name="Bitmap" imageindex="3">
    <file extension=".BMP"/>
  </group>
  <group name="COREL Draw" imageindex="4">
    <file extension=".CDR"/>
  </group>
  <group name="Encapsulated Postscript" imageindex="5">
    <file extension=".EPS"/>
  </group>
  <group name="Enhanced Metafile" imageindex="6">
    <file extension=".EMF"/>
  </group>
  <group name="Font" imageindex="7">
    <file extension=".FON"/>
  </group>
  <group name="GIF graphics" imageindex="8">
    <file extension=".GIF"/>
  </group>
  <group name="JPEG Standard Graphics" imageindex="9">
    <file extension=".JPG"/>
    <file extension=".JPEG"/>
  </group>
  <group name="PaintShop Pro" imageindex="10">
    <file extension=".PSP"/>
  </group>
  <group name="PNG Graphics" imageindex="11">
    <file extension=".PNG"/>
  </group>
  <group name="ShockWave Flash" imageindex="12">
    <file extension=".SWF"/>
  </group>
  <group name="TIFF Graphics" imageindex="13">
    <file extension=".TIF"/>
    <file extension=".EPX"/>
    <file extension=".NEF"/>
    <file extension=".TIFF"/>
  </group>
  <group name="TrueType Font" imageindex="14">
    <file extension=".TTF"/>
  </group>
  <group name="Windows Metafile" imageindex="15">
    <file extension=".WMF"/>
  </group>
  <group name="XARA Graphics" imageindex="16">
    <file extension=".XAR"/>
  </group>
  <group name="3d Studio Max" imageindex="17">
    <file extension=".MAX"/>
  </group>
  <group name="Adobe PageMaker" imageindex="18">
    <file extension=".PMD"/>
    <file extension=".P65"/>
  </group>
  <group name="Help" imageindex="19">
    <file extension=".HLP"/>
  </group>
  <group name="HTML Documents" imageindex="20">
    <file extension=".HTM"/>
    <file extension=".PHP"/>
    <file extension=".HTML"/>
    <file extension=".SHTML"/>
    <file extension=".PHTML"/>
  </group>
  <group name="Lotus 123" imageindex="21">
    <file extension=".WK1"/>
    <file extension=".WK2"/>
    <file extension=".WK3"/>
    <file extension=".WK4"/>
    <file extension=".WKS"/>
    <file extension=".FM3"/>
    <file extension=".WB1"/>
    <file extension=".123"/>
  </group>
  <group name="Lotus WordPro" imageindex="22">
    <file extension=".LWP"/>
  </group>
  <group name="MS Excel WorkSheet" imageindex="23">
    <file extension=".XLS"/>
    <file extension=".XLA"/>
    <file extension=".XLT"/>
    <file extension=".XLSX"/>
  </group>
  <group name="MS OneNote" imageindex="24">
    <file extension=".ONE"/>
  </group>
  <group name="MS Photodraw" imageindex="25">
    <file extension=".MIX"/>
  </group>
  <group name="MS PowerPoint Presentation" imageindex="26">
    <file extension=".PPT"/>
    <file extension=".PPTX"/>
  </group>
  <group name="MS Project" imageindex="27">
    <file extension=".MPP"/>
  </group>
  <group name="MS Publisher" imageindex="28">
    <file extension=".PUB"/>
    <file extension=".PUZ"/>
  </group>
  <group name="MS Visio Drawing" imageindex="29">
    <file extension=".VSD"/>
    <file extension=".VSS"/>
    <file extension=".VST"/>
  </group>
  <group name="MS Word Document" imageindex="30">
    <file extension=".DOC"/>
    <file extension=".DOT"/>
    <file extension=".ASD"/>
    <file extension=".DOCX"/>
  </group>
  <group name="MS Write/WordPad" imageindex="31">
    <file extension=".WRI"/>
  </group>
  <group name="MS Works 4 Database" imageindex="32">
    <file extension=".WDB"/>
    <file extension=".WPS"/>
    <file extension=".WKS"/>
  </group>
  <group name="MS Outlook MSG" imageindex="33">
    <file extension=".MSG"/>
  </group>
  <group name="MS Money" imageindex="34">
    <file extension=".MNY"/>
  </group>
  <group name="MS Outlook Address" imageindex="35">
    <file extension=".WAB"/>
    <file extension=".PST"/>
    <file extension=".PAB"/>
  </group>
  <group name="MS Outlook Express" imageindex="36">
    <file extension=".DBX"/>
  </group>
  <group name="MS Access Database" imageindex="37">
    <file extension=".MDB"/>
    <file extension=".ACCDB"/>
  </group>
  <group name="PDF Document" imageindex="38">
    <file extension=".PDF"/>
  </group>
  <group name="QuattroPro 7" imageindex="39">
    <file extension=".QPW"/>
  </group>
  <group name="Rich Text Document" imageindex="40">
    <file extension=".RTF"/>
  </group>
  <group name="SureThing CD Labeler" imageindex="41">
    <file extension=".DSN"/>
    <file extension=".STD"/>
  </group>
  <group name="Text Documents" imageindex="42">
    <file extension=".TXT"/>
  </group>
  <group name="Unknown OLE" imageindex="43">
    <file extension=".$$$"/>
  </group>
  <group name="WordPerfect 6 and 7" imageindex="44">
    <file extension=".WPD"/>
    <file extension=".WCM"/>
    <file extension=".WPT"/>
  </group>
  <group name="WordPerfect Documents and Graphics v8" imageindex="45">
    <file extension=".WPG"/>
  </group>
  <group name="XML Documents" imageindex="46">
    <file extension=".XML"/>
    <file extension=".XSL"/>
    <file extension=".SVG"/>
  </group>
  <group name="Cabinet compression" imageindex="47">
    <file extension=".CAB"/>
  </group>
  <group name="GZIP compression" imageindex="48">
    <file extension=".GZ"/>
    <file extension=".GZIP"/>
  </group>
  <group name="LZH compression" imageindex="49">
    <file extension=".LZH"/>
  </group>
  <group name="RAR compression" imageindex="50">
    <file extension=".RAR"/>
  </group>
  <group name="TAR archive" imageindex="51">
    <file extension=".TAR"/>
  </group>
  <group name="ZIP/ZIPX compression" imageindex="52">
    <file extension=".ZIPX"/>
    <file extension=".ZIP"/>
    <file extension=".JAR"/>
  </group>
  <group name="ASF,WMA,WMV Multimedia" imageindex="53">
    <file extension=".ASF"/>
    <file extension=".WMA"/>
    <file extension=".WMV"/>
    <file extension=".ASX"/>
  </group>
  <group name="Audio Interchange" imageindex="54">
    <file extension=".AIF"/>
    <file extension=".AIFF"/>
  </group>
  <group name="AVI Multimedia" imageindex="55">
    <file extension=".AVI"/>
  </group>
  <group name="Quicktime MOV Multimedia" imageindex="56">
    <file extension=".MOV"/>
  </group>
  <group name="MP3 Music" imageindex="57">
    <file extension=".MP"/>
    <file extension=".MP1"/>
    <file extension=".MP2"/>
    <file extension=".MP3"/>
  </group>
  <group name="MPEG Multimedia" imageindex="58">
    <file extension=".MPG"/>
    <file extension=".M1V"/>
    <file extension=".VRO"/>
    <file extension=".MPEG"/>
  </group>
  <group name="Musical Instrument Digital Interface" imageindex="59">
    <file extension=".MID"/>
    <file extension=".MIDI"/>
  </group>
  <group name="RealAudio" imageindex="60">
    <file extension=".SIB"/>
    <file extension=".LIB"/>
  </group>
  <group name="WAVE Multimedia" imageindex="61">
    <file extension=".WAV"/>
  </group>
  <group name="Generic Email" imageindex="62">
    <file extension=".MBX"/>
  </group>
  <group name="Internet Favorites" imageindex="63">
    <file extension=".URL"/>
  </group>
  <group name="DBase-FoxPro Database" imageindex="64">
    <file extension=".DBF"/>
    <file extension=".SCX"/>
    <file extension=".DBC"/>
  </group>
  <group name="Adobe Photoshop" imageindex="66">
    <file extension=".PSD"/>
  </group>
  <group name="Application" imageindex="67">
    <file extension=".EXE"/>
    <file extension=".COM"/>
  </group>
  <group name="7-Zip archives" imageindex="69">
    <file extension=".7Z"/>
  </group>
  <group name="ARJ archives" imageindex="70">
    <file extension=".ARJ"/>
  </group>
  <group name="OpenOffice Document" imageindex="71">
    <file extension=".ODT"/>
  </group>
  <group name="OpenOffice Spreadsheet" imageindex="72">
    <file extension=".ODS"/>
  </group>
  <group name="OpenOffice Presentation" imageindex="73">
    <file extension=".ODP"/>
  </group>
</filetypes>
)xml";

} // namespace dorvane
