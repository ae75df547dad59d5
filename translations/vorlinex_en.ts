<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="de">
<context>
    <name>vorlinex::FtpWindow</name>
    <message>
        <source>Host, IP-Adresse oder URL; ein anderer Port als 21 mit &quot;Host:Port&quot;</source>
        <translation>Host, IP address or URL; a port other than 21 as &quot;host:port&quot;</translation>
    </message>
    <message>
        <source>festlegen des Dateinamens für den Upload</source>
        <translation>Sets the file name for the upload</translation>
    </message>
    <message>
        <source>festlegen eines 2ten Dateinamens für den Upload</source>
        <translation>Sets a second file name for the upload</translation>
    </message>
    <message>
        <source>Host,IP oder URL</source>
        <translation>Host, IP or URL</translation>
    </message>
    <message>
        <source>Username</source>
        <translation>User name</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Password</translation>
    </message>
    <message>
        <source>remote Directory</source>
        <translation>Remote folder</translation>
    </message>
    <message>
        <source>Dateiname1</source>
        <translation>File name 1</translation>
    </message>
    <message>
        <source>Dateiname2</source>
        <translation>File name 2</translation>
    </message>
    <message>
        <source>als Thread</source>
        <translation>As thread</translation>
    </message>
    <message>
        <source>Check Internet</source>
        <translation>Check Internet</translation>
    </message>
    <message>
        <source>Prüfung ob Internetverbindung 
vorhanden ist, Anzeige mit LED !</source>
        <translation>Checks whether there is an Internet
connection, shown by the lamp.</translation>
    </message>
    <message>
        <source>Password On</source>
        <translation>Keep password</translation>
    </message>
    <message>
        <source>Password speichern,
wichtig bei Autostart.</source>
        <translation>Stores the password,
needed for an automatic start.</translation>
    </message>
    <message>
        <source>auto Quit</source>
        <translation>Auto quit</translation>
    </message>
    <message>
        <source>Nach jedem FTP-Transfer wieder abmelden.</source>
        <translation>Logs out after every FTP transfer.</translation>
    </message>
    <message>
        <source>passiv Mode</source>
        <translation>Passive mode</translation>
    </message>
    <message>
        <source>FTP im passiv Mode ausführen</source>
        <translation>Uses FTP in passive mode</translation>
    </message>
    <message>
        <source>Last Error load</source>
        <translation>Load last errors</translation>
    </message>
    <message>
        <source>Letzte Error Liste bei Programmstart laden.</source>
        <translation>Loads the last error list at start.</translation>
    </message>
    <message>
        <source>Upload last Pic.</source>
        <translation>Upload last pic.</translation>
    </message>
    <message>
        <source>Upload bei letztes Bild Upload ausführen.</source>
        <translation>Uploads when the last picture is uploaded.</translation>
    </message>
    <message>
        <source>autom. Upload</source>
        <translation>Auto upload</translation>
    </message>
    <message>
        <source>Nach jedem aufgenommenen Bild automatisch per FTP hochladen.</source>
        <translation>Uploads every captured picture by FTP.</translation>
    </message>
    <message>
        <source>FTP-Error Liste</source>
        <translation>FTP error list</translation>
    </message>
    <message>
        <source>Upload</source>
        <translation>Upload</translation>
    </message>
    <message>
        <source>Upload jetzt einmal durchführen</source>
        <translation>Uploads once now</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>Error Logs löschen</source>
        <translation>Clears the error logs</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Einstellungen übernehmen</source>
        <translation>Applies the settings</translation>
    </message>
    <message>
        <source>Das Passwort wird nicht gespeichert: ohne Passwort finden keine automatischen Uploads statt.</source>
        <translation>The password is not stored: without a password there are no automatic uploads.</translation>
    </message>
    <message>
        <source>FTP-Error Liste jetzt löschen ?</source>
        <translation>Clear the FTP error list now?</translation>
    </message>
    <message>
        <source>FTP-Transfer</source>
        <translation>FTP Transfer</translation>
    </message>
</context>
<context>
    <name>vorlinex::HttpServerWindow</name>
    <message>
        <source>&amp;Activate</source>
        <translation>&amp;Activate</translation>
    </message>
    <message>
        <source>Http-Server sofort aktivieren</source>
        <translation>Activates the HTTP server now</translation>
    </message>
    <message>
        <source>Activate &amp;by Start</source>
        <translation>Activate &amp;by Start</translation>
    </message>
    <message>
        <source>Http-Server beim CaptureStart aktivieren</source>
        <translation>Activates the HTTP server when capture starts</translation>
    </message>
    <message>
        <source>Require authentication</source>
        <translation>Require authentication</translation>
    </message>
    <message>
        <source>Zugriff nur mit Benutzername und Passwort</source>
        <translation>Access only with user name and password</translation>
    </message>
    <message>
        <source>Manage user sessions</source>
        <translation>Manage user sessions</translation>
    </message>
    <message>
        <source>Anzeige der Zugriffe mit Zeit und Dauer im unteren Fenster</source>
        <translation>Shows the requests with time and duration in the lists below</translation>
    </message>
    <message>
        <source>Visible logs</source>
        <translation>Visible logs</translation>
    </message>
    <message>
        <source>Anzeige der Zugriffe im unteren Fenster</source>
        <translation>Shows the requests in the list below</translation>
    </message>
    <message>
        <source>Live-Stream erlauben</source>
        <translation>Allow live stream</translation>
    </message>
    <message>
        <source>Live-Bilder unter /live.mjpg (laufend) und /live.jpg (einzeln)</source>
        <translation>Live pictures at /live.mjpg (running) and /live.jpg (single)</translation>
    </message>
    <message>
        <source>Port</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>Root</source>
        <translation>Root</translation>
    </message>
    <message>
        <source>Index</source>
        <translation>Index</translation>
    </message>
    <message>
        <source>Username</source>
        <translation>User name</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Password</translation>
    </message>
    <message>
        <source>Host</source>
        <translation>Host</translation>
    </message>
    <message>
        <source>Doppelklick auf Eintrag,
speichert Daten in Log-File.</source>
        <translation>Double-click an entry
to save the log to a file.</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Einstellungen übernehmen und
Fenster schließen.</source>
        <translation>Applies the settings and
closes the window.</translation>
    </message>
    <message>
        <source>Logfile wird in %1HttpLogs.txt gespeichert !</source>
        <translation>The log is saved in %1HttpLogs.txt.</translation>
    </message>
    <message>
        <source>HTML-Files (*.htm *html)</source>
        <translation>HTML files (*.htm *html)</translation>
    </message>
</context>
<context>
    <name>vorlinex::SettingsDialog</name>
    <message>
        <source>Programm</source>
        <translation>Program</translation>
    </message>
    <message>
        <source>Sprache</source>
        <translation>Language</translation>
    </message>
    <message>
        <source>Systemsprache</source>
        <translation>System language</translation>
    </message>
    <message>
        <source>Die Änderung gilt ab dem nächsten Start.</source>
        <translation>The change takes effect at the next start.</translation>
    </message>
</context>
</TS>
