## أزرار مربعات الحوار
kuv_ok = حسنًا
kuv_cancel = إلغاء
kuv_yes = نعم
kuv_no = لا
kuv_done = تم
kuv_save = حفظ
kuv_open = فتح
kuv_open_folder = اختيار مجلد
kuv_close = إغلاق
kuv_delete = حذف

## القوائم القياسية وأوامرها
kuv_cut = قص
kuv_copy = نسخ
kuv_paste = لصق
kuv_select_all = تحديد الكل
kuv_undo = تراجع
kuv_redo = إعادة
kuv_about = حول
kuv_quit = إنهاء
kuv_preferences = التفضيلات
kuv_minimize = تصغير
kuv_fullscreen = الدخول إلى ملء الشاشة
kuv_edit = تحرير
kuv_about_app = حول {$app}
kuv_quit_app = إنهاء {$app}
kuv_window = نافذة
kuv_new_window = نافذة جديدة
kuv_zoom = تكبير/تصغير
kuv_bring_all_front = إحضار الكل إلى الأمام
kuv_settings_language = اللغة
kuv_settings_theme = المظهر
kuv_theme_light = فاتح
kuv_theme_dark = داكن
kuv_theme_system = النظام
kuv_toggle_sidebar = إظهار الشريط الجانبي أو إخفاؤه
kuv_back = رجوع
kuv_file = ملف
kuv_view = عرض
kuv_help = مساعدة
kuv_menu = القائمة
kuv_search = بحث
kuv_services = الخدمات
kuv_hide = إخفاء
kuv_hide_others = إخفاء الآخرين
kuv_show_all = إظهار الكل

## منتقي الألوان، تقرؤه برامج قراءة الشاشة فقط
kuv_color = الألوان
kuv_color_hue = تدرج اللون
kuv_color_shade = التشبع والسطوع
kuv_color_opacity = العتامة

## التقويم، تقرؤه برامج قراءة الشاشة فقط
kuv_calendar_previous_month = الشهر السابق
kuv_calendar_next_month = الشهر التالي
kuv_calendar_previous_year = السنة السابقة
kuv_calendar_next_year = السنة التالية

## الإعدادات وحول
kuv_settings = الإعدادات
kuv_check_for_updates = البحث عن تحديثات…
kuv_settings_general = عام
kuv_settings_updates = التحديثات
kuv_about_version = الإصدار {$version}
kuv_about_build = البنية {$build}
kuv_about_website = الموقع الإلكتروني
kuv_about_source = الشفرة المصدرية
kuv_about_privacy = سياسة الخصوصية
kuv_about_licenses = التراخيص
kuv_about_acknowledgements = شكر وتقدير
kuv_settings_done = تم
